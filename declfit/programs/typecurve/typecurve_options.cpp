/*
 * Parses the declfit-typecurve command line by running declfit-batch's field parser with three
 * additions: the four option names of the type curve, a callback that stores their values, and a
 * check over the parsed field options. Extra keeps a reference to the options being built, so
 * Apply writes straight into the result. Check also reads o.normalize, so its answer depends on
 * Apply having already seen the type curve's own options. Once parsing is done, the field options
 * are moved into options.wells, and the action and error are passed on as the parser set them.
 */
#include "declfit/programs/typecurve/typecurve_options.h"

#include <charconv>
#include <string>

#include "declfit/typecurve/type_curve.h"

namespace declfit::typecurve_program {
namespace {

// The text is a constant with static storage, so the view that TypeCurveUsage returns stays valid
// for the whole run.
constexpr std::string_view kUsage = R"(Usage: declfit-typecurve [OPTION]... FILE...
Builds a type curve from many wells: each well is fitted as declfit-batch
fits it, aligned at the start of its fit (period 0, in the time unit),
optionally normalised, and carried on by its own forecast once its history
ends (rate 0 after the forecast's end). Per period: the P90, P50 and P10
(P90 the low rate) and the mean over the wells, with the number of wells
behind each value and how many of them are forecast.

Type curve:
  --normalize COL        divide each well's rates by its value in column COL
  --periods N            periods of the type curve (default: the longest history)
  --summary FILE         write the Arps curves fitted to the P50 and the mean,
                         and the P90/P50/P10 of the wells' EURs, to FILE
  --svg FILE             write a fan plot (SVG) to FILE
  -o, --output FILE      write the per-period table to FILE, not standard output
  --format F             csv (default) or jsonl

Every option of declfit-batch that reads, prepares and fits wells applies:
--well, --date, --date-format, --time, --rate, --volume, --on-days,
--on-hours, --min-on-time, --delimiter, --decimal-comma, --duplicates,
--bad-rows, --grouped, --phase (once: the phase of the type curve),
--phase-amount, --keep-nonpositive, --start, --all-points, --time-unit (by
default the periods follow the data: months for monthly dates),
--min-points, --segment, --segment-factor, --segment-min-days, --overrides
(each well's, as declfit-batch applies them; model not all), --model (not
all), --b-max, --loss, --loss-scale, --residuals, --limit, --horizon,
--dmin, --dmin-effective, --max-life (default 50 years), -j, --shard,
--quiet. A forecast end is needed: --limit QL or --horizon T.

Exit status: 0 every well is behind the type curve; 3 some well was left out
(its fit failed, it was skipped, or its forecast does not exist);
1 wrong usage, unreadable input, a malformed table, no well to build from.
)";

// Holds a reference into the options being built, so it must not outlive them.
struct Extra {
  TypeCurveOptions& o;

  // Called once for each occurrence of an option, so a repeated option keeps its last value.
  bool Apply(std::string_view name, std::string_view value, std::string& error) {
    // Takes the value as it is, with no trimming; only an empty value is rejected.
    const auto text = [&](std::string& out) {
      if (value.empty()) {
        error = "--" + std::string(name) + " needs a value";
        return false;
      }
      out = value;
      return true;
    };
    if (name == "normalize") return text(o.normalize);
    if (name == "summary") return text(o.summary);
    if (name == "svg") return text(o.svg);
    if (name == "periods") {
      long long n = 0;
      // The whole text must be consumed: "12x" stops at 'x' and is rejected, "0" and "-3" fall
      // below 1, and a value too large for long long sets ec.
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec != std::errc() || end != value.data() + value.size() || n < 1 ||
          n > static_cast<long long>(typecurve::kMaxPeriods)) {
        error = "--periods needs a whole number from 1, not '" + std::string(value) + "'";
        return false;
      }
      o.periods = static_cast<std::size_t>(n);
      return true;
    }
    error = "unknown option --" + std::string(name);
    return false;
  }

  // declfit-batch's options that have no meaning for a type curve.
  bool Check(const report::FieldOptions& w, std::string& error) {
    const auto fail = [&](std::string message) {
      error = std::move(message);
      return false;
    };
    // Each of these is a declfit-batch output or mode that gives no single curve per well, so it
    // is rejected and not silently ignored.
    if (!w.forecast.forecastFile.empty()) return fail("--forecast-file is declfit-batch's: not an option here");
    if (!w.forecast.plotDir.empty()) return fail("--plot-dir is declfit-batch's: not an option here");
    if (w.uncertainty.refits > 0) return fail("--uncertainty is declfit-batch's: not an option here");
    if (w.model == robust::ModelChoice::kAll) return fail("--model all gives no one curve per well: name a model, or best");
    // A type curve is of one phase: the phase of --phase, when it is given.
    if (!w.ratios.empty()) return fail("--ratio is declfit-batch's: a type curve is of one phase");
    // A count of zero passes, because the field options then decide the phase.
    if (w.layout.phases.size() > 1) {
      return fail("--phase is given " + std::to_string(w.layout.phases.size()) +
                  " times: a type curve is of one phase; give the one to build it from");
    }
    // Either end is enough; wells whose history ends before the type curve does are carried on by
    // their forecast.
    if (!w.forecast.limit && !w.forecast.horizon) {
      return fail("a type curve needs a forecast end for the wells it carries on: --limit QL or --horizon T");
    }
    if (!o.normalize.empty()) {
      if (!w.tables) return fail("--normalize needs tables (--well COL)");
      for (const std::string& input : w.inputs) {
        if (input == "-") return fail("--normalize reads the tables twice: name files, not standard input");
      }
    }
    return true;
  }
};

}  // namespace

std::string_view TypeCurveUsage() { return kUsage; }

ParsedTypeCurveCommandLine ParseTypeCurveCommandLine(int argc, const char* const* argv) {
  ParsedTypeCurveCommandLine result;
  Extra extra{result.options};
  // The names carry no leading dashes; Apply gets them in this same form.
  static constexpr cli::KnownOption kOwn[] = {{"normalize"}, {"periods"}, {"summary"}, {"svg"}};
  report::ParsedFieldCommandLine parsed = report::ParseFieldCommandLine(
      argc, argv,
      {kOwn, [&](std::string_view n, std::string_view v, std::string& e) { return extra.Apply(n, v, e); },
       [&](const report::FieldOptions& w, std::string& e) { return extra.Check(w, e); }});
  // Both fields are copied whatever the outcome, so callers check action before they use the
  // options.
  result.action = parsed.action;
  result.error = std::move(parsed.error);
  result.options.wells = std::move(parsed.options);
  return result;
}

}  // namespace declfit::typecurve_program
