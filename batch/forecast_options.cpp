#include "declfit/batch/forecast_options.h"

#include <utility>

#include "declfit/batch/option_reader.h"

namespace declfit::batch {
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
                         (- is standard input), in the row's time unit
Forecast:
  --dmin D               terminal decline, nominal per time unit
  --dmin-effective P     terminal decline, tangent-effective fraction per year;
                         needs --time-unit or --from
  --limit QL             economic limit rate
  --horizon T            forecast horizon, in the time unit
  --step S               time step of the table, in the time unit (default 1)
  --summary              one row of results instead of the table
  --time-unit U          years, months or days: the rates are per day and the
                         volumes in rate x days, as declfit-batch writes them
Output:
  -o, --output FILE      write to FILE, not standard output
  -h, --help             this text
  --version              the version

Exit status: 0 done; 1 wrong usage, a forecast that cannot be made, unreadable
input or a write error; 3 with --from, some row could not be forecast.
)";

struct Parser {
  ParsedForecastCommandLine& result;
  ForecastCommand& c;
  bool modelGiven = false, q0Given = false, aGiven = false, bGiven = false;

  bool Fail(std::string message) {
    result.action = ParsedForecastCommandLine::Action::kError;
    result.error = std::move(message);
    return false;
  }

  // A finite number; with a sign rule when `rule` is "positive" or
  // "non-negative" (q0, a and b are checked by the forecast itself).
  bool Number(std::string_view name, std::string_view value, double& out,
              std::string_view rule = {}) {
    const std::optional<double> v = ParseNumberArgument(value);
    const bool fits = v && (rule.empty() || (rule == "positive" ? *v > 0.0 : *v >= 0.0));
    if (!fits) {
      return Fail("--" + std::string(name) + " needs a " + (rule.empty() ? "" : std::string(rule) + " ") +
                  "number, not '" + std::string(value) + "'");
    }
    out = *v;
    return true;
  }

  bool Coefficient(std::string_view name, std::string_view value, double& out, bool& given) {
    given = true;
    return Number(name, value, out);
  }

  bool Apply(std::string_view name, std::string_view value) {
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
      TerminalDecline& d = c.dmin.emplace();
      d.effectivePerYear = name == "dmin-effective";
      if (!Number(name, value, d.value, "positive")) return false;
      if (d.effectivePerYear && d.value >= 1.0) {
        return Fail("--dmin-effective needs a fraction below 1, not '" + std::string(value) + "'");
      }
      return true;
    }
    if (name == "limit") return Number(name, value, c.limit.emplace(), "positive");
    if (name == "horizon") return Number(name, value, c.horizon.emplace(), "non-negative");
    if (name == "step") return Number(name, value, c.step, "positive");
    if (name == "summary") return c.summary = true;
    if (name == "time-unit") {
      c.unit = wells::TimeUnitFromName(value);
      return c.unit ? true : Fail("--time-unit needs years, months or days, not '" + std::string(value) + "'");
    }
    std::string& text = name == "from" ? c.from : c.output;
    if (value.empty()) return Fail("--" + std::string(name) + " needs a file name");
    text = value;
    return true;
  }

  // The rules between options, checked once all are read.
  bool Check() {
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
};

}  // namespace

std::string_view ForecastUsage() { return kUsage; }

std::optional<robust::Model> CurveModelFromName(std::string_view name) {
  const std::optional<robust::ModelChoice> choice = ModelChoiceFromName(name);
  return choice ? SingleModel(*choice) : std::nullopt;
}

ParsedForecastCommandLine ParseForecastCommandLine(int argc, const char* const* argv) {
  ParsedForecastCommandLine result;
  Parser parser{result, result.command};
  static constexpr KnownOption kOptions[] = {
      {"help", 'h', false}, {"version", 0, false}, {"model"},   {"q0"},    {"a"},
      {"b"},                {"dmin"},              {"dmin-effective"},      {"limit"},
      {"horizon"},          {"step"},              {"time-unit"}, {"from"}, {"output", 'o'},
      {"summary", 0, false}};
  OptionReader reader(argc, argv, kOptions);
  for (;;) {
    const OptionReader::Word word = reader.Next();
    switch (word.kind) {
      case OptionReader::Word::Kind::kEnd:
        if (parser.Check()) result.action = ParsedForecastCommandLine::Action::kRun;
        return result;
      case OptionReader::Word::Kind::kError:
        parser.Fail(word.error);
        return result;
      case OptionReader::Word::Kind::kOperand:
        parser.Fail("unexpected argument '" + std::string(word.value) + "'");
        return result;
      case OptionReader::Word::Kind::kOption:
        break;
    }
    if (word.name == "help" || word.name == "version") {
      result.action = word.name == "help" ? ParsedForecastCommandLine::Action::kHelp
                                          : ParsedForecastCommandLine::Action::kVersion;
      return result;
    }
    if (!parser.Apply(word.name, word.value)) return result;
  }
}

}  // namespace declfit::batch
