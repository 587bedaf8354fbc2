#include "declfit/programs/forecast/forecast_options.h"

#include <cmath>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "declfit/cli/option_reader.h"
#include "declfit/report/economics_options.h"

namespace declfit::forecast_program {
namespace {

constexpr std::string_view kUsage = R"(Usage: declfit-forecast --model M --q0 Q --a A [--b B] [OPTION]...
  or:  declfit-forecast --from FITS.csv [OPTION]...
Forecasts a decline curve: its rate, volume and cumulative volume from t = 0
to the limit or the horizon (a CSV table), or with --summary its switch to
the terminal decline, limit time, EUR and volume to the horizon (one row).

Curve:
  --model M              exponential, hyperbolic or harmonic (exp, hyp, har)
  --q0 Q                 the rate at t = 0
  --a A                  the time constant, in the time unit (1 / initial decline)
  --b B                  the hyperbolic exponent; hyperbolic only
  --from FITS.csv        instead: every ok row of a CSV output of declfit-batch
                         (- is standard input), in the row's time unit, or the
                         fitted curves of declfit-typecurve --summary, in the
                         unit of --time-unit
Forecast:
  --dmin D               terminal decline, nominal per time unit
  --dmin-effective P     terminal decline, tangent-effective fraction per year;
                         needs --time-unit or --from
  --limit QL             economic limit rate
  --horizon T            forecast horizon from t = 0, in the time unit
  --step S               time step of the table, in the time unit (default 1);
                         a fraction N/D such as 1/12 is exact on whole units
  --summary              one row of results instead of the table
  --time-unit U          years, months or days: the rates are per day and the
                         volumes in rate x days, as declfit-batch writes them
Economics (the inputs and formulas of declfit-batch(1)):
  --as-of DATE           the date of the curve's t = 0; needed with economics
  --oil-price P, --gas-price P, --prices F, --sec-prices F
                         the prices: asking for one prices the curve
  --economics F          terms: its '*' row, or the row of the curve's well
  --product P            oil (default) or gas
  --econ-limit R, --econ-max-years N, --discount R, --discount-timing T,
  --discount-compounding C
                         as in declfit-batch; with them the summary gains the
                         economic columns and a reason, and the table is the
                         monthly cash flow, one row per month to the limit
Output:
  -o, --output FILE      write to FILE, not standard output
  -h, --help             this text
  --version              the version

Exit status: 0 done; 1 wrong usage, a forecast that cannot be made, unreadable
input or a write error; 3 with --from, some row could not be forecast.
)";

struct Parser : cli::OptionParser {
  ForecastCommand& c;
  bool modelGiven = false, q0Given = false, aGiven = false, bGiven = false, stepGiven = false;
  report::EconomicsOptionParser economics;

  // Any finite number: q0, a and b are checked by the forecast itself.
  bool Coefficient(std::string_view name, std::string_view value, double& out, bool& given) {
    given = true;
    return Number(name, value, out, cli::NumberSign::kAny);
  }

  bool Apply(std::string_view name, std::string_view value) {
    if (report::EconomicsOptionParser::Knows(name)) {
      if (name == "cashflow-file" || name == "group-economics-file" || name == "group-cashflow-file") {
        return Fail("--" + std::string(name) + " is declfit-batch's: here the table is the cash flow");
      }
      return economics.Apply(name, value, error);
    }
    if (name == "model") {
      const std::optional<robust::Model> model = CurveModelFromName(value);
      if (!model) {
        return Fail("--model needs exponential, hyperbolic, harmonic, exp, hyp or har, not '" +
                    std::string(value) + "'");
      }
      c.model = *model;
      return modelGiven = true;
    }
    if (name == "q0") return Coefficient(name, value, c.q0, q0Given);
    if (name == "a") return Coefficient(name, value, c.a, aGiven);
    if (name == "b") return Coefficient(name, value, c.b, bGiven);
    if (name == "dmin" || name == "dmin-effective") {
      c.dmin = report::ParseTerminalDecline(name, value, error);
      return c.dmin.has_value();
    }
    if (name == "limit") return Number(name, value, c.limit.emplace(), cli::NumberSign::kPositive);
    if (name == "horizon") return Number(name, value, c.horizon.emplace(), cli::NumberSign::kNonNegative);
    if (name == "step") {
      const std::optional<forecast::TableStep> step = ParseStepOption(value, error);
      if (step) c.step = *step;
      stepGiven = true;
      return step.has_value();
    }
    if (name == "summary") return c.summary = true;
    if (name == "time-unit") {
      c.unit = report::ParseTimeUnitOption(value, error);
      return c.unit.has_value();
    }
    std::string& text = name == "from" ? c.from : c.output;
    if (value.empty()) return Fail("--" + std::string(name) + " needs a file name");
    text = value;
    return true;
  }

  // The rules between options, checked once all are read.
  bool Check() { return CheckCurve() && CheckEconomics(); }

  bool CheckCurve() {
    if (!c.from.empty()) {
      if (modelGiven || q0Given || aGiven || bGiven) {
        return Fail("--from reads the curves from its file: leave out --model, --q0, --a and --b");
      }
      return true;
    }
    if (!modelGiven) return Fail("no curve: give --model M --q0 Q --a A (and --b B), or --from FITS.csv");
    if (!q0Given || !aGiven) return Fail("the curve needs --q0 Q and --a A");
    if (c.model == robust::Model::kHyperbolic && !bGiven) return Fail("the hyperbolic model needs --b B");
    if (c.model != robust::Model::kHyperbolic) {
      if (bGiven) {
        return Fail("--b goes with the hyperbolic model only: the " +
                    std::string(robust::ModelName(c.model)) + " curve has b = " +
                    (c.model == robust::Model::kExponential ? "0" : "1"));
      }
      c.b = c.model == robust::Model::kExponential ? 0.0 : 1.0;
    }
    if (c.dmin && c.dmin->effectivePerYear && !c.unit) {
      return Fail("--dmin-effective is per year: it needs --time-unit U");
    }
    return true;
  }

  // The economics options are judged as declfit-batch judges them against
  // the forecast's end; a curve has no dates of its own, so the as-of date
  // gives its t = 0 and the time unit its days.
  bool CheckEconomics() {
    report::ReportSettings o;
    o.forecast.limit = c.limit;
    o.forecast.horizon = c.horizon;
    o.forecast.dmin = c.dmin;
    if (!economics.Check(o, error)) return false;
    c.economics = o.economics;
    if (!c.economics.Asked()) return true;
    if (!c.economics.asOfDay) return Fail("economics need --as-of DATE: the date of the curve's t = 0");
    if (c.from.empty() && !c.unit) {
      return Fail("economics run by calendar months: give --time-unit U, the unit of the curve's time");
    }
    if (stepGiven && !c.summary) return Fail("--step: with economics the table is the monthly cash flow");
    return true;
  }
};

}  // namespace

std::string_view ForecastUsage() { return kUsage; }

std::optional<forecast::TableStep> ParseStepOption(std::string_view value, std::string& error) {
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) {
    const std::optional<double> step = cli::ParseNumberOption("step", value, cli::NumberSign::kPositive, error);
    if (!step) return std::nullopt;
    return forecast::TableStep{*step, 1.0};
  }
  const std::optional<double> numerator =
      cli::ParseNumberOption("step", value.substr(0, slash), cli::NumberSign::kPositive, error);
  const std::optional<double> denominator =
      numerator ? cli::ParseNumberOption("step", value.substr(slash + 1), cli::NumberSign::kPositive, error)
                : std::nullopt;
  const double ratio = numerator && denominator ? *numerator / *denominator : 0.0;
  if (!(std::isfinite(ratio) && ratio > 0.0)) {
    error = "--step needs a positive number or a fraction N/D of two, not '" + std::string(value) + "'";
    return std::nullopt;
  }
  return forecast::TableStep{*numerator, *denominator};
}

std::optional<robust::Model> CurveModelFromName(std::string_view name) {
  const std::optional<robust::ModelChoice> choice = report::ModelChoiceFromName(name);
  return choice ? report::SingleModel(*choice) : std::nullopt;
}

ParsedForecastCommandLine ParseForecastCommandLine(int argc, const char* const* argv) {
  ParsedForecastCommandLine result;
  Parser parser{{result.error}, result.command, false, false, false, false, false, {}};
  static constexpr cli::KnownOption kOptions[] = {
      {"help", 'h', false}, {"version", 0, false}, {"model"},   {"q0"},    {"a"},
      {"b"},                {"dmin"},              {"dmin-effective"},      {"limit"},
      {"horizon"},          {"step"},              {"time-unit"}, {"from"}, {"output", 'o'},
      {"summary", 0, false}};
  std::vector<cli::KnownOption> options(std::begin(kOptions), std::end(kOptions));
  const std::span<const cli::KnownOption> economics = report::EconomicsOptionTable();
  options.insert(options.end(), economics.begin(), economics.end());
  cli::OptionReader reader(argc, argv, options);
  result.action = cli::ReadCommandLine(
      reader,
      [&](const cli::OptionReader::Word& word) {
        if (word.kind == cli::OptionReader::Word::Kind::kOperand) {
          return parser.Fail("unexpected argument '" + std::string(word.value) + "'");
        }
        return parser.Apply(word.name, word.value);
      },
      [&] { return parser.Check(); }, result.error);
  return result;
}

}  // namespace declfit::forecast_program
