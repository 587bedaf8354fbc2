/*
 * Parses the hindcast cuts and makes a run's hindcasts. RunHindcasts reads every well first, from
 * all shards when calibrating, then hands indices to RunOrdered: the producer gives them in order
 * and asks stop, the worker hindcasts each part of a well, and the consumer, in input order,
 * appends rows, adds to the summary and records the ok errors. The errors are finished only after
 * the pool returns, and only when the run was not stopped.
 */
#include "declfit/report/hindcast_run.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

#include "declfit/cli/option_values.h"
#include "declfit/cli/ordered_pool.h"
#include "declfit/report/well_settings.h"
#include "declfit/report/well_source.h"

namespace declfit::report {

std::optional<std::vector<double>> ParseHindcastCuts(std::string_view value, std::string& error) {
  std::vector<double> cuts;
  const auto fail = [&] {
    error = "--hindcast needs fractions of each well's life between 0 and 1, each once, separated by commas, "
            "not '" + std::string(value) + "'";
    return std::nullopt;
  };
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = value.find(',', begin);
    // At the last field find gives npos, and substr clips the too-long count to the rest of the
    // string.
    const std::optional<double> f = cli::ParseNumberArgument(value.substr(begin, comma - begin));
    // The negated range test also rejects NaN, 0 and 1; repeats compare exactly, so "0.5,0.50"
    // fails.
    if (!f || !(*f > 0.0 && *f < 1.0) || std::find(cuts.begin(), cuts.end(), *f) != cuts.end()) return fail();
    cuts.push_back(*f);
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
  }
  return cuts;
}

namespace {

// One well's part of the run.
struct WellHindcasts {
  std::string rows;
  // Per phase hindcast: its phase and the hindcasts.
  std::vector<std::pair<const wells::Well*, std::vector<Hindcast>>> phases;
  bool inShard = true;
};

}  // namespace

bool RunHindcasts(const ReportSettings& o, const wells::OverrideTable* overrides, const HindcastRequest& request,
                  int threads, HindcastRun& run, std::string& error, const StopCheck& stop) {
  // With calibrate, every shard's wells: the errors are the input's.
  ReportSettings every = o;
  // Only the reading is unsharded; InShard below still asks o, so the rows and the summary stay
  // the shard's.
  if (request.calibrate) every.shard = every.shards = 0;
  std::vector<wells::Well> all;
  wells::BadRows skipped;  // told by the run's own reading
  if (!ReadAllWells(every, all, skipped, error)) return false;

  const bool phases = !o.layout.phases.empty();
  const bool ranges = o.uncertainty.refits > 0;
  const cli::RowWriter writer(cli::OutputFormat::kCsv, HindcastColumns(phases, ranges));
  run.rows = writer.Header();
  const auto fromRatio = [&](const std::string& phase) {
    return std::any_of(o.ratios.begin(), o.ratios.end(),
                       [&](const ReportSettings::Ratio& r) { return r.phase == phase; });
  };

  std::atomic<bool> stopped{false};
  std::size_t next = 0;
  cli::RunOrdered<std::size_t, WellHindcasts>(
      threads, kWellsInFlightPerThread * static_cast<std::size_t>(std::max(threads, 1)),
      [&]() -> std::optional<std::size_t> {
        if (next == all.size()) return std::nullopt;
        if (stop && stop()) {
          stopped.store(true);
          return std::nullopt;
        }
        return next++;
      },
      [&](std::size_t& index) {
        WellHindcasts result;
        // Once stopped, wells still in flight return an empty result, which the consumer takes and
        // which adds nothing.
        if (stopped.load(std::memory_order_relaxed)) return result;
        const wells::Well& well = all[index];
        result.inShard = InShard(o, well.id);
        // The well itself comes first, then each of its phases, each hindcast under its own id.
        std::vector<const wells::Well*> parts{&well};
        for (const wells::Well& phase : well.phases) parts.push_back(&phase);
        const WellSettings settings = SettingsOf(o, overrides ? overrides->Find(well.id) : nullptr);
        for (const wells::Well* part : parts) {
          if (fromRatio(part->phase)) continue;
          const std::string id = part->phase.empty() ? part->id : part->id + "/" + part->phase;
          std::vector<Hindcast> h;
          if (settings.model == robust::ModelChoice::kAll) {
            // The overrides may ask every model of a well: no one forecast
            // to judge.
            h.resize(request.cuts.size());
            for (std::size_t k = 0; k < h.size(); ++k) {
              // One placeholder per cut, made from an empty well, keeps the cut's fraction; only
              // its reason is replaced.
              h[k] = HindcastsOf(wells::Well{}, id, settings, o, {request.cuts[k]}, false).front();
              h[k].reason = "model all: no one forecast to judge";
            }
          } else {
            // Ranges are made only for wells in the shard: wells outside it are hindcast for their
            // errors alone.
            h = HindcastsOf(*part, id, settings, o, request.cuts, result.inShard);
          }
          if (result.inShard) AppendHindcastRows(writer, result.rows, *part, h, phases, ranges, o.prepare.unit);
          result.phases.emplace_back(part, std::move(h));
        }
        return result;
      },
      [&](WellHindcasts&& result) {
        run.rows += result.rows;
        for (const auto& [part, hindcasts] : result.phases) {
          for (const Hindcast& h : hindcasts) {
            if (result.inShard) run.summary.Add(part->phase, h);
            // Only ok hindcasts give errors; Add still drops those whose reach or error is not
            // finite.
            if (request.calibrate && h.status == "ok") run.errors.Add(part->id, part->phase, h.Reach(), h.lnError);
          }
        }
      });
  if (stopped.load()) {
    error.clear();
    return false;
  }
  // Finish comes after every result has been consumed, as Select needs.
  run.errors.Finish();
  return true;
}

}  // namespace declfit::report
