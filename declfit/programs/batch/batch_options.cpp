#include "declfit/programs/batch/batch_options.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "declfit/report/economics_options.h"

namespace declfit::batch_program {
namespace {

constexpr std::string_view kUsage = R"(Usage: declfit-batch [OPTION]... FILE...
Fits decline curves to many wells: two-column files (one well each), or
production tables of many wells with --well. FILE - is standard input.

Tables:
  --well COL             the column of the well identifier; makes FILEs tables
  --date COL             dates: YYYY-MM-DD (a time of day may follow), YYYY-MM
                         or YYYYMM, or --date-format
  --date-format FMT      strftime-style pattern with %Y %m %d %b %y %H %M %S
  --time COL             plain times, already in the time unit
  --rate COL             rates per day
  --volume COL           volumes of the row's period: a day, month, quarter,
                         half-year or year, told by the dates' spacing
  --on-days COL          days on production: rate = volume / days
  --on-hours COL         hours on production: rate = volume * 24 / hours
  --min-on-time F        rows on production for less than F of their period
                         are not fitted, their volume still counted (0.25)
  --phase NAME=COL       a phase (oil, gas, water...) of column COL, instead
                         of --rate or --volume; repeat for each phase: one
                         row per well and phase, in the order given
  --phase-amount A       the phases' columns hold volume (default) or rate
  --ratio PHASE:PRIMARY  forecast PHASE as PRIMARY's forecast times the trend
                         of their ratio (gas:oil, water:oil); repeatable
  --ratio-model M        constant (default) or log-linear: ln ratio = c + k t
  --ratio-max-growth G   the largest |k|, per year (default 0.5)
  --ratio-cap F          hold a log-linear ratio at F times its last fitted
                         value once it reaches it (default 10; none lifts it)
  --delimiter D          , (default), ';', tab, or any single character
  --decimal-comma        numbers like 1.198,5 or 1 198,5 (a decimal comma)
  --duplicates M         rows of one well and date: sum (default) or error
  --bad-rows M           rows that cannot be read: error (default) or skip
  --grouped              each well's rows are contiguous: stream the table
Preparation:
  --keep-nonpositive     keep rates that are zero or negative
  --start S              where the fit starts: peak (default), median-peak
                         (the peak of the running median of three) or first
  --all-points           the same as --start first
  --time-unit U          years (default), months or days
  --min-points N         skip wells with fewer points to fit (default 5)
  --segment last         fit the last decline segment: from the peak after
                         the last sustained rise of the rate (a workover)
  --segment-factor F     a rise is at least F times the median of the
                         decline before it (default 1.5)
  --segment-min-days D   the rise holds for D days, and a segment lasts D
                         days at least (default 60)
Fit:
  --overrides FILE       per-well start_date, end_date, model, b_max, b, di,
                         dmin, limit, loss, exclude: a CSV keyed by the well
                         column, which wins over the command line
  --model M              exponential, hyperbolic, harmonic (exp, hyp, har),
                         all, or best by AICc (default)
  --b-max B              upper bound of b (default 2)
  --residuals R          rate (default) or log (ln q - ln q^, for noise that
                         grows with the rate)
  --loss L               linear (default), soft_l1, huber or cauchy
  --loss-scale S         robust loss scale, a fraction of the peak rate (0.05)
Forecast:
  --limit QL             economic limit rate, per day
  --horizon T            forecast horizon from the last production date, in
                         the time unit
  --max-life Y           no forecast runs past Y years from the last
                         production date (default 50; none lifts it)
  --dmin D               terminal decline, nominal per time unit: the decline
                         never falls below it
  --dmin-effective P     terminal decline, tangent-effective fraction per year
  --forecast-file F      write every well's forecast from its last production
                         date to F
  --plot-dir DIR         write one SVG plot per well into DIR (gnuplot): the
                         fit, and its forecast with --limit or --horizon
  --group COL            sum the forecast file per value of COL and month...
  --group-file F         ...into F (needs --forecast-file)
Ranges:
  --uncertainty N        P90/P50/P10 of EUR and remaining from N resampled refits
  --seed S               seed of the resampling, with each well's identifier (0)
  --calibrate hindcast   widen the ranges by the errors of the other wells'
                         hindcasts at a comparable reach (a column
                         range_basis); the hindcasts of --hindcast, else
                         at 0.5,0.7
Hindcasts:
  --hindcast F[,F...]    fit each well on the first F of its producing life
                         and set the forecast against what it then produced;
                         a summary per cut on standard error
  --hindcast-file F      write one row per well and cut to F (CSV); without
                         --hindcast, the cuts are 0.5,0.7
Economics (any of --economics, --prices, --sec-prices, --oil-price or
--gas-price asks for them; each well's cash flow from its forecast):
  --economics FILE       per-well terms (wi, nri, taxes, costs, capital...): a
                         CSV keyed by the well column, a row * for defaults
  --prices FILE          monthly prices: columns date, oil and/or gas
  --oil-price P          flat oil price, per unit of the oil column
  --gas-price P          flat gas price, per unit of the gas column (per MMBtu
                         with a gas_heat_value in --economics)
  --sec-prices FILE      twelve first-of-month prices, held flat at their
                         average, costs unescalated
  --product P            the product of wells without --phase: oil (default)
                         or gas; with --phase, the phases oil, gas and water
  --as-of DATE           the cash flow's start (default: where production ends)
  --econ-limit R         max-cum (default), first-negative or last-positive:
                         the economic limit on operating income
  --econ-max-years Y     the longest economic life (default 50)
  --discount R           annual discount rate in percent (default 10);
                         repeatable, the first one the discounted payout's
  --discount-timing T    end-month (default) or mid-month
  --discount-compounding C  effective (default), nominal-monthly or continuous
  --cashflow-file F      write every well's monthly cash flow to F
  --group-economics-file F  with --group: each group's summed cash flow's
                         economics to F
  --group-cashflow-file F  with --group: each group's summed monthly cash
                         flow to F
Output:
  -o, --output FILE      write the results to FILE, not standard output
  --format F             csv (default) or jsonl
  -j, --jobs N           threads (default: every processor available)
  --shard K/N            fit only the wells whose identifier hashes to K of N
  --quiet                no progress on standard error
  -h, --help             this text
  --version              the version

Exit status: 0 every well fitted; 3 some well failed or was skipped;
1 wrong usage, unreadable input or a malformed table.
)";

}  // namespace

std::string_view BatchUsage() { return kUsage; }

ParsedBatchCommandLine ParseBatchCommandLine(int argc, const char* const* argv) {
  static constexpr cli::KnownOption kOwn[] = {{"hindcast"}, {"hindcast-file"}, {"calibrate"}};
  report::HindcastRequest hindcast;
  bool cutsGiven = false;
  report::ExtraOptions extra;
  extra.options = kOwn;
  extra.apply = [&](std::string_view name, std::string_view value, std::string& error) {
    if (name == "hindcast") {
      std::optional<std::vector<double>> cuts = report::ParseHindcastCuts(value, error);
      if (cuts) hindcast.cuts = std::move(*cuts);
      cutsGiven = true;
      return cuts.has_value();
    }
    if (name == "hindcast-file") {
      if (value.empty()) {
        error = "--hindcast-file needs a file name";
        return false;
      }
      hindcast.file = value;
      return true;
    }
    if (value != "hindcast") {
      error = "--calibrate needs hindcast, not '" + std::string(value) + "'";
      return false;
    }
    hindcast.calibrate = true;
    return true;
  };
  extra.check = [&](const report::FieldOptions& o, std::string& error) {
    const bool any = cutsGiven || !hindcast.file.empty() || hindcast.calibrate;
    if (!any) return true;
    const auto fail = [&](std::string message) {
      error = std::move(message);
      return false;
    };
    const std::string what = hindcast.calibrate ? "--calibrate" : "--hindcast";
    if (hindcast.calibrate && o.uncertainty.refits == 0) {
      return fail("--calibrate widens the ranges: it needs --uncertainty N");
    }
    if (o.model == robust::ModelChoice::kAll) return fail(what + " judges one forecast per well: not with --model all");
    for (const std::string& input : o.inputs) {
      if (input == "-") return fail(what + " reads the inputs twice: name files, not standard input");
    }
    // Without --hindcast, the file and the calibration draw on the cuts
    // of every well's half and seven tenths.
    if (!cutsGiven) hindcast.cuts.assign(std::begin(report::kDefaultHindcastCuts), std::end(report::kDefaultHindcastCuts));
    return true;
  };
  report::ParsedFieldCommandLine parsed = report::ParsePricedCommandLine(argc, argv, extra);
  ParsedBatchCommandLine result;
  result.action = parsed.action;
  result.error = std::move(parsed.error);
  static_cast<report::FieldOptions&>(result.options) = std::move(parsed.options);
  result.options.hindcast = std::move(hindcast);
  return result;
}

}  // namespace declfit::batch_program
