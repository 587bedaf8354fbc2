/*
 * Tests the batch program's command-line parser. Each test builds an argument list and passes it
 * through Parse, then reads the resulting action and options. The tests cover a run with nearly
 * every option given, the defaults and the help and version actions, every unsigned 64-bit seed,
 * the default and lifted caps on life and ratio, and model names in long and short form.
 */
#include "declfit/report/report_options.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace declfit::report {
namespace {

// The vector is taken by value so that a program name can be put in front, as argv[0] is in a real
// main; the count passed includes it.
ParsedFieldCommandLine Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "declfit-batch");
  return ParseFieldCommandLine(static_cast<int>(args.size()), args.data());
}

// The errors and their messages are checked from the command line
// (tests/programs/batch/usage_errors.tsv); here, what a good command line sets.
TEST(ParseFieldCommandLine, SetsWhatItIsGiven) {
  // The list mixes forms: "--date=day" joins the value with '=', "-j3" attaches it to the short
  // option, "-" is kept as an input, and "--" ends the options, so "--odd-name.csv" is read as an
  // input file, not an option.
  const ParsedFieldCommandLine p = Parse({"--well", "id", "--date=day", "--date-format", "%m/%d/%Y",
                                          "--volume", "oil", "--on-hours", "hours", "--delimiter", "tab",
                                          "--decimal-comma", "--duplicates", "error", "--bad-rows",
                                          "skip", "--grouped", "--keep-nonpositive", "--all-points",
                                          "--time-unit", "months", "--min-points", "8", "--model",
                                          "har", "--b-max", "1.5", "--loss", "cauchy", "--loss-scale",
                                          "0.1", "--limit", "2.5", "--horizon", "30", "--dmin-effective",
                                          "0.06", "-o", "out.csv", "--format", "jsonl", "-j3", "--quiet",
                                          "--shard", "2/5", "a.csv", "-", "--", "--odd-name.csv"});
  // If the parse did not give kRun, its error message is printed with the failure.
  ASSERT_EQ(p.action, ParsedFieldCommandLine::Action::kRun) << p.error;
  const FieldOptions& o = p.options;
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.csv", "-", "--odd-name.csv"}));
  // Naming table columns sets tables; a bare input file leaves it false, as the next test checks.
  EXPECT_TRUE(o.tables);
  EXPECT_EQ(o.layout.well, "id");
  EXPECT_EQ(o.layout.date, "day");
  ASSERT_TRUE(o.layout.dateFormat);
  EXPECT_TRUE(o.layout.dateFormat->HasDay());
  EXPECT_EQ(o.layout.volume, "oil");
  EXPECT_EQ(o.layout.onHours, "hours");
  EXPECT_EQ(o.layout.delimiter, '\t');
  EXPECT_TRUE(o.layout.decimalComma);
  EXPECT_EQ(o.layout.duplicates, wells::Duplicates::kError);
  EXPECT_TRUE(o.layout.skipBadRows);
  EXPECT_TRUE(o.grouped);
  EXPECT_TRUE(o.prepare.keepNonpositive);
  EXPECT_EQ(o.prepare.start, wells::StartRule::kFirst);
  EXPECT_EQ(o.prepare.unit, wells::TimeUnit::kMonths);
  EXPECT_EQ(o.prepare.minPoints, 8);
  // The short name "har" selects the harmonic curve.
  EXPECT_EQ(o.model, robust::ModelChoice::kHarmonic);
  EXPECT_EQ(o.fit.bMax, 1.5);
  EXPECT_EQ(o.fit.loss, robust::Loss::kCauchy);
  EXPECT_EQ(o.fit.lossScale, 0.1);
  EXPECT_EQ(o.forecast.limit, 2.5);
  EXPECT_EQ(o.forecast.horizon, 30.0);
  ASSERT_TRUE(o.forecast.dmin);
  EXPECT_TRUE(o.forecast.dmin->effectivePerYear);
  EXPECT_EQ(o.forecast.dmin->value, 0.06);
  EXPECT_EQ(o.output, "out.csv");
  EXPECT_EQ(o.format, cli::OutputFormat::kJsonLines);
  // "-j3" gives three threads; the default of 0 is checked in the next test.
  EXPECT_EQ(o.threads, 3);
  EXPECT_TRUE(o.quiet);
  // "--shard 2/5" is split into the shard number and the shard count.
  EXPECT_EQ(o.shard, 2);
  EXPECT_EQ(o.shards, 5);
}

TEST(ParseFieldCommandLine, DefaultsAndActions) {
  const ParsedFieldCommandLine p = Parse({"w.txt"});
  ASSERT_EQ(p.action, ParsedFieldCommandLine::Action::kRun);
  EXPECT_FALSE(p.options.tables);
  EXPECT_EQ(p.options.model, robust::ModelChoice::kBest);
  EXPECT_EQ(p.options.prepare.unit, wells::TimeUnit::kYears);
  EXPECT_EQ(p.options.prepare.minPoints, 5);
  EXPECT_EQ(p.options.fit.bMax, 2.0);
  EXPECT_EQ(p.options.threads, 0);
  // A table layout given by --time and --rate columns instead of a date and volume. With none of
  // the layout options given, duplicates are summed, the decimal comma is off and bad rows are not
  // skipped.
  const ParsedFieldCommandLine table = Parse({"--well", "w", "--time", "t", "--rate", "q", "x.csv"});
  ASSERT_EQ(table.action, ParsedFieldCommandLine::Action::kRun) << table.error;
  EXPECT_FALSE(table.options.layout.decimalComma);
  EXPECT_EQ(table.options.layout.duplicates, wells::Duplicates::kSum);
  EXPECT_FALSE(table.options.layout.skipBadRows);
  // These two checks read p, the bare-file parse, not the table one.
  EXPECT_EQ(p.options.prepare.start, wells::StartRule::kPeak);
  EXPECT_EQ(p.options.fit.residuals, robust::Residuals::kRate);
  const ParsedFieldCommandLine q = Parse({"--start", "median-peak", "--residuals=log", "--b-max", "0.5", "w.txt"});
  ASSERT_EQ(q.action, ParsedFieldCommandLine::Action::kRun) << q.error;
  EXPECT_EQ(q.options.prepare.start, wells::StartRule::kMedianPeak);
  EXPECT_EQ(q.options.fit.residuals, robust::Residuals::kLog);
  EXPECT_EQ(q.options.model, robust::ModelChoice::kBest);  // best leaves the harmonic curve out
  // --help is the action even with an unknown option after it.
  EXPECT_EQ(Parse({"--help", "--bogus"}).action, ParsedFieldCommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"-h"}).action, ParsedFieldCommandLine::Action::kHelp);
  EXPECT_EQ(Parse({"--version"}).action, ParsedFieldCommandLine::Action::kVersion);
}

// --seed is unsigned: every 64-bit seed, the largest too.
TEST(ParseFieldCommandLine, SeedTakesTheWholeUnsigned64BitRange) {
  // The values straddle 2^63 so that a parse through a signed 64-bit type would fail; the last is
  // the largest uint64_t.
  for (const auto& [text, seed] : {std::pair<const char*, std::uint64_t>{"0", 0},
                                   {"9223372036854775807", 9223372036854775807ULL},
                                   {"9223372036854775808", 9223372036854775808ULL},
                                   {"18446744073709551615", 18446744073709551615ULL}}) {
    SCOPED_TRACE(text);
    // Both loops use the same options around the seed, so only the seed's text decides the action.
    const ParsedFieldCommandLine p = Parse({"--uncertainty", "20", "--limit", "5", "--seed", text, "a.txt"});
    ASSERT_EQ(p.action, ParsedFieldCommandLine::Action::kRun) << p.error;
    EXPECT_EQ(p.options.uncertainty.seed, seed);
  }
  // Rejected: a negative value, one past the largest uint64_t, a leading '+', exponent notation
  // and empty text.
  for (const char* bad : {"-1", "18446744073709551616", "+1", "1e3", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Parse({"--uncertainty", "20", "--limit", "5", "--seed", bad, "a.txt"}).action,
              ParsedFieldCommandLine::Action::kError);
  }
}

// Reserves have a life, and a log-linear ratio a cap, unless lifted.
TEST(ParseFieldCommandLine, MaxLifeAndRatioCap) {
  // Only --limit is given here, so both the life and the ratio cap keep their defaults of 50 years
  // and 10.
  const ParsedFieldCommandLine defaults = Parse({"--limit", "5", "w.txt"});
  ASSERT_EQ(defaults.action, ParsedFieldCommandLine::Action::kRun) << defaults.error;
  EXPECT_EQ(defaults.options.forecast.maxLifeYears, 50.0);
  EXPECT_EQ(defaults.options.ratioCap, 10.0);
  const ParsedFieldCommandLine given =
      Parse({"--well", "w", "--date", "d", "--phase", "oil=o", "--phase", "gas=g", "--ratio", "gas:oil",
             "--ratio-model", "log-linear", "--ratio-cap", "3.5", "--limit", "5", "--max-life", "30", "x.csv"});
  ASSERT_EQ(given.action, ParsedFieldCommandLine::Action::kRun) << given.error;
  EXPECT_EQ(given.options.forecast.maxLifeYears, 30.0);
  EXPECT_EQ(given.options.ratioCap, 3.5);
  // "none" lifts both caps to nullopt; it is accepted in both the separate form and the
  // "--max-life=none" form.
  const ParsedFieldCommandLine lifted =
      Parse({"--well", "w", "--date", "d", "--phase", "oil=o", "--phase", "gas=g", "--ratio", "gas:oil",
             "--ratio-model", "log-linear", "--ratio-cap", "none", "--dmin", "0.1", "--max-life=none", "x.csv"});
  ASSERT_EQ(lifted.action, ParsedFieldCommandLine::Action::kRun) << lifted.error;
  EXPECT_EQ(lifted.options.forecast.maxLifeYears, std::nullopt);
  EXPECT_EQ(lifted.options.ratioCap, std::nullopt);
}

TEST(ModelChoiceFromName, LongAndShortNames) {
  using robust::ModelChoice;
  const std::pair<const char*, ModelChoice> names[] = {
      {"exponential", ModelChoice::kExponential}, {"exp", ModelChoice::kExponential},
      {"hyperbolic", ModelChoice::kHyperbolic},   {"hyp", ModelChoice::kHyperbolic},
      {"harmonic", ModelChoice::kHarmonic},       {"har", ModelChoice::kHarmonic},
      {"all", ModelChoice::kAll},                 {"best", ModelChoice::kBest}};
  // Each long and short name maps to its choice.
  for (const auto& [name, choice] : names) EXPECT_EQ(ModelChoiceFromName(name), choice) << name;
  // Names match case-sensitively, so "Exp" is rejected; the empty name also gives nullopt.
  EXPECT_EQ(ModelChoiceFromName("Exp"), std::nullopt);
  EXPECT_EQ(ModelChoiceFromName(""), std::nullopt);
}

}  // namespace
}  // namespace declfit::report
