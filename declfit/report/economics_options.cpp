/*
 * Reads the economics options of a command line into one EconomicsSettings, then judges them
 * against the rest of the parsed line. ParsePricedCommandLine joins the economics table to the
 * caller's options, sends each economics word to an EconomicsOptionParser's Apply and any other
 * word to the caller's apply, and runs Check only once the whole line parses to a run. Apply keeps
 * the first option that only shapes economics, so that Check can reject it when no terms or prices
 * were given. On success Check copies the settings into options.economics, and RunHasProduct then
 * decides which products need a price.
 */
#include "declfit/report/economics_options.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "declfit/cli/option_values.h"
#include "declfit/wells/field_value.h"

namespace declfit::report {
namespace {

// Each name here has its own branch in Apply; a name added here without one ends at Apply's
// unknown-option failure.
constexpr cli::KnownOption kEconomicsOptions[] = {
    {"economics"},      {"prices"},         {"sec-prices"},           {"oil-price"},
    {"gas-price"},      {"as-of"},          {"econ-limit"},           {"econ-max-years"},
    {"discount"},       {"discount-timing"}, {"discount-compounding"}, {"cashflow-file"},
    {"product"},        {"group-economics-file"}, {"group-cashflow-file"}};

// The options that shape economics but do not ask for them.
bool NeedsEconomicsInput(std::string_view name) {
  // True for every option but the five that give terms or prices: --discount gives true, --prices
  // gives false.
  return name != "economics" && name != "prices" && name != "sec-prices" && name != "oil-price" &&
         name != "gas-price";
}

}  // namespace

std::span<const cli::KnownOption> EconomicsOptionTable() { return kEconomicsOptions; }

bool EconomicsOptionParser::Knows(std::string_view name) {
  return std::any_of(std::begin(kEconomicsOptions), std::end(kEconomicsOptions),
                     [&](const cli::KnownOption& o) { return o.name == name; });
}

bool EconomicsOptionParser::Apply(std::string_view name, std::string_view value, std::string& error) {
  cli::OptionParser p{error};
  EconomicsSettings& s = settings_;
  // Only the first such option is kept, and it is kept before its value is checked, so Check's
  // message names the first one on the line.
  if (NeedsEconomicsInput(name) && lonely_.empty()) lonely_ = name;
  // Shared by the six file options: an empty value fails with the option's own name, anything else
  // is stored as given.
  const auto file = [&](std::string& out) {
    if (value.empty()) return p.Fail("--" + std::string(name) + " needs a file name");
    out = value;
    return true;
  };
  if (name == "economics") return file(s.termsFile);
  if (name == "prices") return file(s.pricesFile);
  if (name == "sec-prices") return file(s.secPricesFile);
  if (name == "cashflow-file") return file(s.cashflowFile);
  if (name == "group-economics-file") return file(s.groupFile);
  if (name == "group-cashflow-file") return file(s.groupCashflowFile);
  // Prices may be negative: they happen.
  if (name == "oil-price") return p.Number(name, value, s.oilPrice.emplace(), cli::NumberSign::kAny);
  if (name == "gas-price") return p.Number(name, value, s.gasPrice.emplace(), cli::NumberSign::kAny);
  if (name == "as-of") {
    const std::optional<wells::CalendarDate> date = wells::ParseDate(value, nullptr);
    // Rejects a date with a time part and years outside 1 to 9999; the date is stored as a day
    // count.
    if (!date || date->hasTime || date->year < 1 || date->year > 9999) {
      return p.Fail("--as-of needs a date YYYY-MM-DD of the years 1 to 9999, not '" + std::string(value) + "'");
    }
    s.asOfDay = wells::DaysSinceEpoch(*date);
    return true;
  }
  if (name == "econ-limit") {
    if (value == "max-cum") {
      s.limit.rule = economics::LimitRule::kMaxCumulative;
    } else if (value == "first-negative") {
      s.limit.rule = economics::LimitRule::kFirstNegative;
    } else if (value == "last-positive") {
      s.limit.rule = economics::LimitRule::kLastPositive;
    } else {
      return p.Fail("--econ-limit needs max-cum, first-negative or last-positive, not '" + std::string(value) +
                    "'");
    }
    return true;
  }
  if (name == "econ-max-years") {
    const std::optional<long long> years = cli::ParseInteger(value);
    if (!years || *years < 1 || *years > 1000) {
      return p.Fail("--econ-max-years needs a whole number of years from 1 to 1000, not '" + std::string(value) +
                    "'");
    }
    // The cast cannot narrow: the value was checked to lie from 1 to 1000.
    s.limit.maxLifeYears = static_cast<int>(*years);
    return true;
  }
  if (name == "discount") {
    const std::optional<double> rate = cli::ParseNumberArgument(value);
    // The negated comparison also rejects NaN; -100 itself fails.
    if (!rate || !(*rate > -100.0)) {
      return p.Fail("--discount needs a rate in percent a year above -100, not '" + std::string(value) + "'");
    }
    // The first --discount drops the rates the settings started with, and later ones add to it:
    // --discount 10 --discount 15 gives {10, 15}.
    if (!ratesGiven_) s.discounting.ratesPercent.clear();
    ratesGiven_ = true;
    // Duplicates are found by comparing the parsed numbers, so "10" after "10.0" is rejected as
    // given twice.
    if (std::find(s.discounting.ratesPercent.begin(), s.discounting.ratesPercent.end(), *rate) !=
        s.discounting.ratesPercent.end()) {
      return p.Fail("--discount " + std::string(value) + " is given twice");
    }
    s.discounting.ratesPercent.push_back(*rate);
    return true;
  }
  if (name == "discount-timing") {
    if (value == "end-month") {
      s.discounting.timing = economics::DiscountTiming::kEndOfMonth;
    } else if (value == "mid-month") {
      s.discounting.timing = economics::DiscountTiming::kMidMonth;
    } else {
      return p.Fail("--discount-timing needs end-month or mid-month, not '" + std::string(value) + "'");
    }
    return true;
  }
  if (name == "discount-compounding") {
    if (value == "effective") {
      s.discounting.compounding = economics::Compounding::kEffectiveAnnual;
    } else if (value == "nominal-monthly") {
      s.discounting.compounding = economics::Compounding::kNominalMonthly;
    } else if (value == "continuous") {
      s.discounting.compounding = economics::Compounding::kContinuous;
    } else {
      return p.Fail("--discount-compounding needs effective, nominal-monthly or continuous, not '" +
                    std::string(value) + "'");
    }
    return true;
  }
  if (name == "product") {
    if (value != "oil" && value != "gas") return p.Fail("--product needs oil or gas, not '" + std::string(value) + "'");
    s.product = value;
    // Remembered so that Check can refuse --product on a run with --phase.
    productGiven_ = true;
    return true;
  }
  return p.Fail("unknown option --" + std::string(name));
}

bool RunHasProduct(const ReportSettings& o, std::string_view product) {
  // Without phases the run sells only the one product; with phases oil and water, "gas" gives
  // false.
  if (o.layout.phases.empty()) return o.economics.product == product;
  return std::any_of(o.layout.phases.begin(), o.layout.phases.end(),
                     [&](const wells::TableLayout::PhaseColumn& p) { return p.name == product; });
}

bool EconomicsOptionParser::Check(ReportSettings& o, std::string& error) {
  cli::OptionParser p{error};
  const EconomicsSettings& s = settings_;
  // With no terms or prices, a lone shaping option such as --discount fails; with none of them
  // there are no economics and nothing more to check.
  if (!s.Asked()) {
    if (!lonely_.empty()) {
      return p.Fail("--" + lonely_ +
                    " goes with economics: give --economics FILE, --prices FILE, --sec-prices FILE, --oil-price "
                    "or --gas-price");
    }
    return true;
  }
  // The checks run in a fixed order, so with several faults the error names the first of them.
  if (!s.secPricesFile.empty() && (!s.pricesFile.empty() || s.oilPrice || s.gasPrice)) {
    return p.Fail("--sec-prices holds the prices flat at their average: not with --prices, --oil-price or --gas-price");
  }
  if (!s.pricesFile.empty() && (s.oilPrice || s.gasPrice)) {
    return p.Fail("give the prices once: --prices FILE or --oil-price and --gas-price, not both");
  }
  const ForecastOptions& f = o.forecast;
  // A price needs an end to the forecast: at least one of limit, horizon or terminal decline.
  if (!f.limit && !f.horizon && !f.dmin) {
    return p.Fail("economics price a forecast: give --limit QL, --horizon T or --dmin D");
  }
  if (!o.layout.phases.empty()) {
    if (productGiven_) return p.Fail("--product names the product of wells without --phase");
    for (const wells::TableLayout::PhaseColumn& phase : o.layout.phases) {
      if (phase.name != "oil" && phase.name != "gas" && phase.name != "water") {
        return p.Fail("economics price the phases oil, gas and water: --phase " + phase.name + " is none of them");
      }
    }
  }
  if (!s.groupFile.empty() && o.forecast.group.empty()) return p.Fail("--group-economics-file goes with --group");
  if (!s.groupCashflowFile.empty() && o.forecast.group.empty()) {
    return p.Fail("--group-cashflow-file goes with --group");
  }
  // A group's summed cash flows need one shared start date, which only --as-of fixes.
  if (!o.forecast.group.empty() && !s.asOfDay) {
    return p.Fail("--group with economics needs --as-of DATE: a group's cash flows start at one date");
  }
  // Copied before the price check below, because RunHasProduct reads o.economics.product.
  o.economics = s;
  // A price for each product the run sells, unless a file gives them (its
  // reader checks its columns).
  if (s.pricesFile.empty() && s.secPricesFile.empty()) {
    for (const char* product : {"oil", "gas"}) {
      const bool given = std::string_view(product) == "oil" ? s.oilPrice.has_value() : s.gasPrice.has_value();
      // With phases oil and water and only --oil-price, nothing fails; with phase gas and no
      // --gas-price, this fails.
      if (RunHasProduct(o, product) && !given) {
        return p.Fail(std::string("the ") + product + " has no price: give --" + product +
                      "-price, --prices FILE or --sec-prices FILE");
      }
    }
  }
  return true;
}

ParsedFieldCommandLine ParsePricedCommandLine(int argc, const char* const* argv, const ExtraOptions& extra) {
  // The caller's options come first and the economics table follows.
  std::vector<cli::KnownOption> table(extra.options.begin(), extra.options.end());
  const std::span<const cli::KnownOption> economicsTable = EconomicsOptionTable();
  table.insert(table.end(), economicsTable.begin(), economicsTable.end());
  EconomicsOptionParser economics;
  const ExtraOptions both{table,
                          [&](std::string_view name, std::string_view value, std::string& error) {
                            // Economics names are tried first, so a name in both tables goes to
                            // the economics parser.
                            if (EconomicsOptionParser::Knows(name)) return economics.Apply(name, value, error);
                            // Any other name fails when the caller gave no apply.
                            return extra.apply && extra.apply(name, value, error);
                          },
                          extra.check};
  ParsedFieldCommandLine parsed = ParseFieldCommandLine(argc, argv, both);
  // Help and parse errors skip Check; a failed Check turns the run into an error, with its message
  // in parsed.error.
  if (parsed.action == cli::CommandAction::kRun && !economics.Check(parsed.options, parsed.error)) {
    parsed.action = cli::CommandAction::kError;
  }
  return parsed;
}

}  // namespace declfit::report
