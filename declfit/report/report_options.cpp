/*
 * Turns a field program's command line into FieldOptions, reporting the first problem as a
 * one-line message. ParseFieldCommandLine builds the table of known options from the fixed list
 * and the caller's extras, then sends each word through a callback. Operands become inputs, extra
 * options go to the caller's apply, and every other option goes to Parser::Apply, which checks
 * that one value and stores it. Because options may come in any order, Apply also records which
 * were given. Once every word is read, Parser::Check enforces the rules between options, and only
 * then does the caller's check run.
 */
#include "declfit/report/report_options.h"

#include <algorithm>
#include <functional>

#include "declfit/cli/option_reader.h"
#include "declfit/cli/option_values.h"
#include "declfit/wells/segment.h"

namespace declfit::report {
namespace {


// Holds the options being filled and the flags that Apply sets for Check, so that rules between
// options can be judged after every word is read, whatever order they came in.
struct Parser : cli::OptionParser {
  FieldOptions& o;
  bool ratioSettings = false;  // --ratio-model or --ratio-max-growth given
  bool ratioCapGiven = false;
  bool maxLifeGiven = false;
  // Kept apart from prepare.segmentFactor, whose presence means --segment last was given, so a
  // --segment-factor read before or after it ends up in the same place.
  double segmentFactor = wells::kDefaultSegmentFactor;
  bool segmentFactorGiven = false;
  bool segmentMinDaysGiven = false;
  bool minOnTimeGiven = false;

  // Accepts only whole numbers from 1 to 1,000,000, so the cast to int always fits. For example,
  // "0", "-3" and "2.5" all fail.
  bool Count(std::string_view name, std::string_view value, int& out) {
    const std::optional<long long> v = cli::ParseInteger(value);
    if (!v || *v < 1 || *v > 1'000'000) {
      return Fail("--" + std::string(name) + " needs a whole number from 1, not '" + std::string(value) + "'");
    }
    out = static_cast<int>(*v);
    return true;
  }

  // Accepts any non-empty text and stores it as given; also used for file and directory paths such
  // as --output and --forecast-file.
  bool Column(std::string_view name, std::string_view value, std::string& out) {
    if (value.empty()) return Fail("--" + std::string(name) + " needs a column name");
    out = value;
    return true;
  }

  // --phase NAME=COL: a name of letters, digits, '_' and '-', given once.
  bool Phase(std::string_view value) {
    // With no '=', equals is npos and substr keeps the whole value, but named is then false. For
    // example, "oil=OIL_BBL" gives phase "oil" and column "OIL_BBL"; "=X" fails on the empty name
    // and "oil=" fails on the empty column.
    const std::size_t equals = value.find('=');
    const std::string_view phase = value.substr(0, equals);
    const bool named = equals != std::string_view::npos && !phase.empty() &&
                       std::all_of(phase.begin(), phase.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '_' || c == '-';
                       });
    if (!named || equals + 1 == value.size()) {
      return Fail("--phase needs NAME=COLUMN, a name of letters, digits, _ and -, not '" + std::string(value) +
                  "'");
    }
    // Only names are compared, so two phase names may read the same column.
    for (const wells::TableLayout::PhaseColumn& p : o.layout.phases) {
      if (p.name == phase) return Fail("--phase " + std::string(phase) + " is given twice");
    }
    o.layout.phases.push_back({std::string(phase), std::string(value.substr(equals + 1))});
    return true;
  }

  // --ratio PHASE:PRIMARY: two phases given with --phase, PHASE once, and a
  // PRIMARY that is fitted, not itself forecast from a ratio.
  bool CheckRatios() {
    // Runs from Check rather than from Apply because --ratio may come before the --phase options
    // it names.
    const auto isPhase = [&](const std::string& name) {
      return std::any_of(o.layout.phases.begin(), o.layout.phases.end(),
                         [&](const wells::TableLayout::PhaseColumn& p) { return p.name == name; });
    };
    for (std::size_t i = 0; i < o.ratios.size(); ++i) {
      const ReportSettings::Ratio& r = o.ratios[i];
      const std::string both = r.phase + ":" + r.primary;
      if (!isPhase(r.phase) || !isPhase(r.primary)) {
        return Fail("--ratio " + both + " needs two phases given with --phase");
      }
      if (r.phase == r.primary) return Fail("--ratio " + both + " names one phase twice");
      for (std::size_t j = 0; j < o.ratios.size(); ++j) {
        if (j < i && o.ratios[j].phase == r.phase) return Fail("--ratio: " + r.phase + " is given twice");
        if (o.ratios[j].phase == r.primary) {
          return Fail("--ratio " + both + ": " + r.primary + " is itself forecast from a ratio");
        }
      }
    }
    return true;
  }

  // Applies one option with its value (empty for a flag).
  bool Apply(std::string_view name, std::string_view value) {
    wells::TableLayout& t = o.layout;
    if (name == "well") return Column(name, value, t.well);
    if (name == "date") return Column(name, value, t.date);
    if (name == "time") return Column(name, value, t.time);
    if (name == "rate") return Column(name, value, t.rate);
    if (name == "volume") return Column(name, value, t.volume);
    if (name == "on-days") return Column(name, value, t.onDays);
    if (name == "on-hours") return Column(name, value, t.onHours);
    if (name == "phase") return Phase(value);
    if (name == "phase-amount") {
      if (value != "volume" && value != "rate") {
        return Fail("--phase-amount needs volume or rate, not '" + std::string(value) + "'");
      }
      // False means the phase columns hold volumes; Check reads this to decide whether on-time
      // columns are allowed.
      t.phaseRates = value == "rate";
      return true;
    }
    if (name == "date-format") {
      std::string error;
      // On failure Parse leaves dateFormat empty and its message in error, which Fail then
      // reports.
      t.dateFormat = wells::DateFormat::Parse(value, error);
      return t.dateFormat ? true : Fail(error);
    }
    if (name == "delimiter") {
      // Accepts the word tab, or a backslash followed by t as typed on a shell line, as well as a
      // literal tab character.
      if (value == "tab" || value == "\\t") {
        t.delimiter = '\t';
      } else if (value.size() == 1 && wells::IsTableDelimiter(value[0])) {
        t.delimiter = value[0];
      } else {
        return Fail("--delimiter needs one character other than a quote or a line end, or 'tab'; not '" +
                    std::string(value) + "'");
      }
      return true;
    }
    if (name == "decimal-comma") return t.decimalComma = true;
    if (name == "duplicates") {
      if (value != "sum" && value != "error") {
        return Fail("--duplicates needs sum or error, not '" + std::string(value) + "'");
      }
      t.duplicates = value == "sum" ? wells::Duplicates::kSum : wells::Duplicates::kError;
      return true;
    }
    if (name == "bad-rows") {
      if (value != "error" && value != "skip") {
        return Fail("--bad-rows needs error or skip, not '" + std::string(value) + "'");
      }
      t.skipBadRows = value == "skip";
      return true;
    }
    if (name == "grouped") return o.grouped = true;
    if (name == "keep-nonpositive") return o.prepare.keepNonpositive = true;
    if (name == "all-points") {
      // Same setting as --start first; where both are given, the later one wins.
      o.prepare.start = wells::StartRule::kFirst;
      return true;
    }
    if (name == "start") {
      const std::optional<wells::StartRule> rule = wells::StartRuleFromName(value);
      if (!rule) return Fail("--start needs peak, median-peak or first, not '" + std::string(value) + "'");
      o.prepare.start = *rule;
      return true;
    }
    if (name == "residuals") {
      const std::optional<robust::Residuals> residuals = robust::ResidualsFromName(value);
      if (!residuals) return Fail("--residuals needs rate or log, not '" + std::string(value) + "'");
      o.fit.residuals = *residuals;
      return true;
    }
    if (name == "time-unit") {
      // error is the parser's own message string; on failure ParseTimeUnitOption has already
      // written the message there, so the branch returns false without calling Fail.
      const auto unit = ParseTimeUnitOption(value, error);
      if (unit) o.prepare.unit = *unit;
      o.timeUnitGiven = true;
      return unit.has_value();
    }
    if (name == "min-points") return Count(name, value, o.prepare.minPoints);
    if (name == "model") {
      const auto model = ModelChoiceFromName(value);
      if (!model) {
        return Fail("--model needs exponential, hyperbolic, harmonic, exp, hyp, har, all or best, not '" +
                    std::string(value) + "'");
      }
      o.model = *model;
      return true;
    }
    if (name == "b-max") return Number(name, value, o.fit.bMax, cli::NumberSign::kPositive);
    if (name == "loss") {
      const std::optional<robust::Loss> loss = robust::LossFromName(value);
      if (!loss) return Fail("--loss needs linear, soft_l1, huber or cauchy, not '" + std::string(value) + "'");
      o.fit.loss = *loss;
      return true;
    }
    if (name == "loss-scale") return Number(name, value, o.fit.lossScale, cli::NumberSign::kPositive);
    // emplace makes the optional present so that Number can write the parsed value into it in
    // place.
    if (name == "limit") return Number(name, value, o.forecast.limit.emplace(), cli::NumberSign::kPositive);
    if (name == "horizon") return Number(name, value, o.forecast.horizon.emplace(), cli::NumberSign::kNonNegative);
    // Both spellings fill the same dmin, so the later one wins; the option's name decides between
    // nominal and effective.
    if (name == "dmin" || name == "dmin-effective") {
      o.forecast.dmin = ParseTerminalDecline(name, value, error);
      return o.forecast.dmin.has_value();
    }
    if (name == "forecast-file") return Column(name, value, o.forecast.forecastFile);
    if (name == "overrides") return Column(name, value, o.overrides);
    if (name == "ratio") {
      const std::size_t colon = value.find(':');
      if (colon == std::string_view::npos || colon == 0 || colon + 1 == value.size()) {
        return Fail("--ratio needs PHASE:PRIMARY, not '" + std::string(value) + "'");
      }
      // The two names are stored unchecked here; CheckRatios compares them with the --phase names
      // once all options are read.
      o.ratios.push_back({std::string(value.substr(0, colon)), std::string(value.substr(colon + 1))});
      return true;
    }
    if (name == "segment") {
      // Turns segmenting on by giving prepare the factor known so far: the default, or an earlier
      // --segment-factor.
      if (value != "last") return Fail("--segment needs last, not '" + std::string(value) + "'");
      o.prepare.segmentFactor = segmentFactor;
      return true;
    }
    if (name == "min-on-time") {
      if (!Number(name, value, t.minOnTime, cli::NumberSign::kNonNegative)) return false;
      // Written as a negation so that a NaN also fails; Number's sign check has already ruled out
      // values below 0.
      if (!(t.minOnTime <= 1.0)) {
        return Fail("--min-on-time needs a fraction of the period from 0 to 1, not '" + std::string(value) + "'");
      }
      minOnTimeGiven = true;
      return true;
    }
    if (name == "segment-min-days") {
      segmentMinDaysGiven = true;
      return Number(name, value, o.prepare.segmentMinDays, cli::NumberSign::kPositive);
    }
    if (name == "segment-factor") {
      if (!Number(name, value, segmentFactor, cli::NumberSign::kPositive)) return false;
      if (!(segmentFactor > 1.0)) {
        return Fail("--segment-factor needs a number above 1, not '" + std::string(value) + "'");
      }
      segmentFactorGiven = true;
      // Updates the factor only if --segment last came first. For example, "--segment last
      // --segment-factor 3" and the reverse order both leave prepare.segmentFactor at 3. Without
      // --segment last, Check rejects the option.
      if (o.prepare.segmentFactor) o.prepare.segmentFactor = segmentFactor;
      return true;
    }
    // Marks both ratio settings, then falls through to their own branches below, so Check can
    // require --ratio.
    if (name == "ratio-model" || name == "ratio-max-growth") ratioSettings = true;
    if (name == "ratio-model") {
      if (value != "constant" && value != "log-linear") {
        return Fail("--ratio-model needs constant or log-linear, not '" + std::string(value) + "'");
      }
      o.ratioModel = value == "constant" ? forecast::RatioModel::kConstant : forecast::RatioModel::kLogLinear;
      return true;
    }
    if (name == "ratio-max-growth") return Number(name, value, o.ratioMaxGrowth, cli::NumberSign::kNonNegative);
    if (name == "ratio-cap") {
      ratioCapGiven = true;
      // An unparsable value gives nullopt, and comparing an empty optional with 1.0 is false, so
      // it fails as well. For example, "none" removes the cap, "0.5" fails and "4" caps the ratio
      // at four times its fitted value.
      o.ratioCap = value == "none" ? std::nullopt : cli::ParseNumberArgument(value);
      if (value != "none" && !(o.ratioCap >= 1.0)) {
        return Fail("--ratio-cap needs a factor of 1 or more, or none, not '" + std::string(value) + "'");
      }
      return true;
    }
    if (name == "max-life") {
      maxLifeGiven = true;
      // Same pattern as --ratio-cap: "none" removes the bound, and any value that is not a
      // positive number, or does not parse, fails.
      o.forecast.maxLifeYears = value == "none" ? std::nullopt : cli::ParseNumberArgument(value);
      if (value != "none" && !(o.forecast.maxLifeYears > 0.0)) {
        return Fail("--max-life needs a positive number of years, or none, not '" + std::string(value) + "'");
      }
      return true;
    }
    if (name == "plot-dir") return Column(name, value, o.forecast.plotDir);
    if (name == "group") return Column(name, value, o.forecast.group);
    if (name == "group-file") return Column(name, value, o.forecast.groupFile);
    if (name == "uncertainty") return Count(name, value, o.uncertainty.refits);
    if (name == "seed") {
      // Takes the full unsigned 64-bit range, including 0.
      const std::optional<std::uint64_t> v = cli::ParseUnsigned(value);
      if (!v) {
        return Fail("--seed needs a whole number from 0 to 18446744073709551615, not '" + std::string(value) + "'");
      }
      o.uncertainty.seed = *v;
      return true;
    }
    if (name == "output") return Column(name, value, o.output);
    if (name == "format") {
      if (value == "csv") {
        o.format = cli::OutputFormat::kCsv;
      } else if (value == "jsonl") {
        o.format = cli::OutputFormat::kJsonLines;
      } else {
        return Fail("--format needs csv or jsonl, not '" + std::string(value) + "'");
      }
      return true;
    }
    if (name == "jobs") return Count(name, value, o.threads);
    if (name == "quiet") return o.quiet = true;
    if (name == "shard") {
      // For example, "2/5" gives shard 2 of 5. Without a slash, n stays empty and the value fails;
      // "0/3", "4/3" and "3/0" all fail the range test.
      const std::size_t slash = value.find('/');
      const auto k = cli::ParseInteger(value.substr(0, slash));
      const auto n = slash == std::string_view::npos ? std::nullopt : cli::ParseInteger(value.substr(slash + 1));
      if (!k || !n || *n < 1 || *k < 1 || *k > *n || *n > 1'000'000) {
        return Fail("--shard needs K/N with 1 <= K <= N, not '" + std::string(value) + "'");
      }
      o.shard = static_cast<int>(*k);
      o.shards = static_cast<int>(*n);
      return true;
    }
    return Fail("unknown option --" + std::string(name));  // not reached: the reader knows the names
  }

  // The rules between options, checked once all are read.
  bool Check() {
    // prepare.segmentFactor is set only by --segment last, so these two options need it.
    if (segmentFactorGiven && !o.prepare.segmentFactor) return Fail("--segment-factor goes with --segment last");
    if (segmentMinDaysGiven && !o.prepare.segmentFactor) return Fail("--segment-min-days goes with --segment last");
    // A default-built layout supplies the duplicates setting to compare with, so that any
    // non-default choice counts as a table option.
    const wells::TableLayout defaults;
    const wells::TableLayout& t = o.layout;
    // Whether inputs are tables depends on --well alone.
    o.tables = !t.well.empty();
    if (o.inputs.empty()) return Fail("no input: name the files to read, or - for standard input");
    // The harmonic curve has b = 1: below that bound no row of it may be
    // written, and best leaves it out.
    const bool harmonicRow = o.model == robust::ModelChoice::kHarmonic || o.model == robust::ModelChoice::kAll;
    // Only harmonic and all must write a harmonic row; best and the other single curves pass here.
    if (o.fit.bMax < 1.0 && harmonicRow) {
      return Fail(
          "--b-max below 1 leaves out the harmonic curve (b = 1): --model harmonic and all need --b-max 1 or more");
    }
    const ForecastOptions& f = o.forecast;
    // A forecast file needs an end condition; --dmin alone does not count here.
    if (!f.forecastFile.empty() && !f.limit && !f.horizon) {
      return Fail("--forecast-file needs an end: --limit QL or --horizon T");
    }
    if (!f.group.empty() || !f.groupFile.empty()) {
      // All three must be present if any one of group or group-file is given; forecast-file on its
      // own is allowed.
      if (f.group.empty() || f.groupFile.empty() || f.forecastFile.empty()) {
        return Fail("--group COL, --group-file F and --forecast-file go together");
      }
      if (o.model == robust::ModelChoice::kAll) return Fail("--group sums one curve per well: not with --model all");
      if (t.well.empty()) return Fail("--group needs tables (--well COL)");
      // Standard input cannot be read twice, so every input must be a named file.
      for (const std::string& input : o.inputs) {
        if (input == "-") return Fail("--group reads the tables twice: name files, not standard input");
      }
    }
    if (o.uncertainty.refits > 0 && !f.limit && !f.horizon && !f.dmin) {
      return Fail("--uncertainty needs a forecast: --limit QL, --horizon T or --dmin D");
    }
    // An overrides file also allows --max-life without a forecast end.
    if (maxLifeGiven && !f.limit && !f.horizon && !f.dmin && o.overrides.empty()) {
      return Fail("--max-life bounds a forecast: give --limit QL, --horizon T or --dmin D");
    }
    if (ratioCapGiven && o.ratioModel != forecast::RatioModel::kLogLinear) {
      return Fail("--ratio-cap goes with --ratio-model log-linear");
    }
    // Without --well, every table-only option is refused and the table checks below are skipped.
    // This also covers --ratio and --phase, so CheckRatios only ever sees table runs.
    if (!o.tables) {
      if (!t.date.empty() || !t.time.empty() || !t.rate.empty() || !t.volume.empty() ||
          !t.onDays.empty() || !t.onHours.empty() || t.dateFormat || o.grouped ||
          t.decimalComma || t.duplicates != defaults.duplicates || t.skipBadRows ||
          !t.phases.empty() || t.phaseRates || !o.overrides.empty() || !o.ratios.empty() || minOnTimeGiven) {
        return Fail("the table options need --well COL (without it, each file is a two-column well)");
      }
      return true;
    }
    // Equal emptiness means both columns or neither, and either case fails.
    if (t.date.empty() == t.time.empty()) return Fail("a table needs one time column: --date COL or --time COL");
    const bool phases = !t.phases.empty();
    if (phases && (!t.rate.empty() || !t.volume.empty())) {
      return Fail("--phase goes instead of --rate and --volume (--phase-amount says which the phases hold)");
    }
    if (!phases && t.phaseRates) return Fail("--phase-amount goes with --phase");
    if (!CheckRatios()) return false;
    if (ratioSettings && o.ratios.empty()) return Fail("--ratio-model and --ratio-max-growth go with --ratio");
    // Without phases, exactly one of rate and volume must be given, just as with date and time.
    if (!phases && t.rate.empty() == t.volume.empty()) {
      return Fail("a table needs one amount column: --rate COL or --volume COL");
    }
    // With phases, the amounts are volumes unless --phase-amount rate was given; otherwise they
    // are volumes exactly when --volume was given.
    const bool volumes = phases ? !t.phaseRates : !t.volume.empty();
    if (!t.onDays.empty() && !t.onHours.empty()) return Fail("give --on-days or --on-hours, not both");
    if ((!t.onDays.empty() || !t.onHours.empty()) && !volumes) {
      return Fail("--on-days and --on-hours go with --volume");
    }
    if (minOnTimeGiven && t.onDays.empty() && t.onHours.empty()) {
      return Fail("--min-on-time goes with --on-days or --on-hours");
    }
    if (t.dateFormat && t.date.empty()) return Fail("--date-format goes with --date");
    // Plain times have no calendar length, so volumes read against them need an on-time column to
    // become rates.
    if (volumes && !t.time.empty() && t.onDays.empty() && t.onHours.empty()) {
      return Fail("--volume with --time needs --on-days or --on-hours: plain times have no calendar period");
    }
    return true;
  }
};

}  // namespace

// Matching is exact and case-sensitive; any other name gives nullopt.
std::optional<robust::ModelChoice> ModelChoiceFromName(std::string_view name) {
  using robust::ModelChoice;
  if (name == "exponential" || name == "exp") return ModelChoice::kExponential;
  if (name == "hyperbolic" || name == "hyp") return ModelChoice::kHyperbolic;
  if (name == "harmonic" || name == "har") return ModelChoice::kHarmonic;
  if (name == "all") return ModelChoice::kAll;
  if (name == "best") return ModelChoice::kBest;
  return std::nullopt;
}

// all and best fall out of the switch to nullopt, since neither names one curve.
std::optional<robust::Model> SingleModel(robust::ModelChoice choice) {
  switch (choice) {
    case robust::ModelChoice::kExponential:
      return robust::Model::kExponential;
    case robust::ModelChoice::kHyperbolic:
      return robust::Model::kHyperbolic;
    case robust::ModelChoice::kHarmonic:
      return robust::Model::kHarmonic;
    case robust::ModelChoice::kAll:
    case robust::ModelChoice::kBest:
      break;
  }
  return std::nullopt;
}

// The option's name picks the kind, and the value must be positive. Only the effective form has an
// upper bound. For example, --dmin-effective 0.08 gives value 0.08, per year and effective, while
// 1.2 fails; --dmin 1.2 is accepted as nominal.
std::optional<TerminalDecline> ParseTerminalDecline(std::string_view name, std::string_view value,
                                                    std::string& error) {
  TerminalDecline d;
  d.effectivePerYear = name == "dmin-effective";
  const std::optional<double> v = cli::ParseNumberOption(name, value, cli::NumberSign::kPositive, error);
  if (!v) return std::nullopt;
  if (d.effectivePerYear && *v >= 1.0) {
    error = "--dmin-effective needs a fraction below 1, not '" + std::string(value) + "'";
    return std::nullopt;
  }
  d.value = *v;
  return d;
}

std::optional<wells::TimeUnit> ParseTimeUnitOption(std::string_view value, std::string& error) {
  const std::optional<wells::TimeUnit> unit = wells::TimeUnitFromName(value);
  // error is written only on failure; on success it is left untouched.
  if (!unit) error = "--time-unit needs years, months or days, not '" + std::string(value) + "'";
  return unit;
}

// Returns kError with a message when any word or rule fails; otherwise it returns the reader's
// action with the filled options.
ParsedFieldCommandLine ParseFieldCommandLine(int argc, const char* const* argv, const ExtraOptions& extra) {
  ParsedFieldCommandLine result;
  FieldOptions& o = result.options;
  // The base is built from result.error, which is where its messages and Fail's end up; o is the
  // options inside result.
  Parser parser{{result.error}, o};
  // Entries whose third field is false are the flags, which Apply receives with an empty value;
  // the others take a value.
  static constexpr cli::KnownOption kOptions[] = {
      {"help", 'h', false},      {"version", 0, false},        {"well"},
      {"date"},                  {"date-format"},              {"time"},
      {"rate"},                  {"volume"},                   {"on-days"},
      {"on-hours"},              {"delimiter"},                {"grouped", 0, false},
      {"decimal-comma", 0, false}, {"duplicates"},             {"bad-rows"},
      {"keep-nonpositive", 0, false}, {"all-points", 0, false}, {"time-unit"},
      {"min-points"},            {"model"},                    {"b-max"},
      {"loss"},                  {"loss-scale"},               {"limit"},
      {"horizon"},               {"dmin"},                     {"dmin-effective"},
      {"forecast-file"},         {"plot-dir"},                 {"output", 'o'},
      {"format"},                {"jobs", 'j'},                {"quiet", 0, false},
      {"shard"},                 {"start"},                    {"residuals"},
      {"uncertainty"},           {"seed"},                     {"group"},
      {"group-file"},            {"phase"},                    {"phase-amount"},
      {"overrides"},             {"ratio"},                    {"ratio-model"},
      {"ratio-max-growth"},      {"segment"},                  {"segment-factor"},
      {"segment-min-days"},      {"min-on-time"},              {"ratio-cap"},
      {"max-life"}};
  std::vector<cli::KnownOption> known(std::begin(kOptions), std::end(kOptions));
  // Extra options are appended so the reader knows their names too; isExtra sends their words to
  // extra.apply before Parser::Apply sees them.
  known.insert(known.end(), extra.options.begin(), extra.options.end());
  const auto isExtra = [&](std::string_view name) {
    return std::any_of(extra.options.begin(), extra.options.end(),
                       [&](const cli::KnownOption& e) { return e.name == name; });
  };
  cli::OptionReader reader(argc, argv, known);
  result.action = cli::ReadCommandLine(
      reader,
      [&](const cli::OptionReader::Word& word) {
        if (word.kind == cli::OptionReader::Word::Kind::kOperand) {
          o.inputs.emplace_back(word.value);
          return true;
        }
        // An extra option's word never reaches Parser::Apply, so a name in both tables goes to the
        // caller.
        if (isExtra(word.name)) return extra.apply(word.name, word.value, result.error);
        return parser.Apply(word.name, word.value);
      },
      [&] { return parser.Check() && (!extra.check || extra.check(o, result.error)); },
      result.error);
  return result;
}

}  // namespace declfit::report
