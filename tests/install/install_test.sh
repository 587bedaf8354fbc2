#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR CONSUMER_DIR CONSUMER_CACHE
#
# Installs the build in BUILD_DIR into a fresh prefix and checks what lands
# there: the program and the plot script in bin/, the manual pages, the
# examples, exactly the public headers under include/declfit/, and a CMake
# package that the project in CONSUMER_DIR finds, builds against and runs
# (configured with the compiler and flags in the cache script CONSUMER_CACHE,
# those of this build). The consumer's fit of an installed example must print
# the same coefficient lines as the installed program.
set -euo pipefail
cmake=$1
build_dir=$2
consumer_dir=$3
consumer_cache=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$cmake" --install "$build_dir" --prefix "$prefix" > "$work/install.log"

for f in bin/declfit bin/declfit-batch bin/declfit-forecast bin/declfit-plot bin/declfit-typecurve \
         share/doc/declfit/examples/batch-fit.sh share/doc/declfit/examples/shard-fit.sh; do
  [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "$f is missing or not executable"
done
for f in share/man/man1/declfit.1 share/man/man1/declfit-batch.1 share/man/man1/declfit-forecast.1 \
         share/man/man1/declfit-typecurve.1 \
         share/man/man1/declfit-plot.1 share/doc/declfit/examples/production.csv \
         share/doc/declfit/examples/exponential.txt \
         share/doc/declfit/examples/hyperbolic.txt \
         share/doc/declfit/examples/harmonic.txt; do
  [ -f "$prefix/$f" ] || fail "$f is missing"
done

# bin/ holds the commands and nothing else (no test or benchmark program).
actual=$(cd "$prefix/bin" && ls | tr '\n' ' ')
[ "$actual" = "declfit declfit-batch declfit-forecast declfit-plot declfit-typecurve " ] || fail "bin/ holds: $actual"

# The public headers and only they: the *_kernel.h headers and everything
# under tests/ stay in the source tree. A new public header belongs here.
expected_headers='declfit/cli/option_reader.h
declfit/cli/option_values.h
declfit/cli/ordered_pool.h
declfit/cli/program_files.h
declfit/cli/progress.h
declfit/cli/row_writer.h
declfit/cli/run_failure.h
declfit/cli/stop_signals.h
declfit/cli/threads.h
declfit/datafile/data_file.h
declfit/datafile/number_syntax.h
declfit/datafile/white_space.h
declfit/economics/calendar_months.h
declfit/economics/cash_flow.h
declfit/economics/discounting.h
declfit/economics/economics_error.h
declfit/economics/monthly_growth.h
declfit/economics/prices.h
declfit/economics/rate_of_return.h
declfit/economics/rollup.h
declfit/economics/summary.h
declfit/economics/terms.h
declfit/forecast/arps.h
declfit/forecast/decline_rates.h
declfit/forecast/forecast_error.h
declfit/forecast/forecast_table.h
declfit/forecast/ratio.h
declfit/models/decline.h
declfit/parallel/worker_team.h
declfit/programs/batch/batch_options.h
declfit/programs/batch/batch_run.h
declfit/programs/declfit/command_line.h
declfit/programs/declfit/exit_status.h
declfit/programs/declfit/fit_run.h
declfit/programs/declfit/output.h
declfit/programs/forecast/forecast_options.h
declfit/programs/forecast/forecast_run.h
declfit/programs/typecurve/typecurve_options.h
declfit/programs/typecurve/typecurve_plot.h
declfit/programs/typecurve/typecurve_run.h
declfit/regression/ldlt.h
declfit/regression/nonlinear_regression.h
declfit/regression/normal_equations.h
declfit/report/economic_ranges.h
declfit/report/economics_inputs.h
declfit/report/economics_options.h
declfit/report/economics_rollup.h
declfit/report/fitted_reserves.h
declfit/report/forecast_file.h
declfit/report/forecast_rollup.h
declfit/report/forecast_units.h
declfit/report/hindcast.h
declfit/report/hindcast_calibration.h
declfit/report/hindcast_run.h
declfit/report/report_inputs.h
declfit/report/report_options.h
declfit/report/report_settings.h
declfit/report/well_economics.h
declfit/report/well_plot.h
declfit/report/well_ranges.h
declfit/report/well_report.h
declfit/report/well_settings.h
declfit/report/well_source.h
declfit/report/well_values.h
declfit/robust/decline_fit.h
declfit/robust/resampled_fit.h
declfit/typecurve/exact_sum.h
declfit/typecurve/percentiles.h
declfit/typecurve/rollup.h
declfit/typecurve/type_curve.h
declfit/wells/data_file_well.h
declfit/wells/field_value.h
declfit/wells/keyed_table.h
declfit/wells/overrides.h
declfit/wells/prepare.h
declfit/wells/segment.h
declfit/wells/table_reader.h
declfit/wells/table_wells.h
declfit/wells/well.h'
actual=$(cd "$prefix/include" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected_headers" ]; then
  fail "the installed headers differ from the public ones:"
  diff <(echo "$expected_headers") <(echo "$actual") || true
fi
stray=$(cd "$prefix" && find . -type f \( -name '*.h' -o -name '*.hpp' \) ! -path './include/declfit/*')
[ -z "$stray" ] || fail "headers outside include/declfit/: $stray"

# A project of its own finds the package, builds against it and runs.
"$cmake" -C "$consumer_cache" -S "$consumer_dir" -B "$work/consumer" \
  -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "the consumer project does not configure"; exit 1; }
"$cmake" --build "$work/consumer" -j2 > "$work/build.log" 2>&1 \
  || { cat "$work/build.log"; fail "the consumer project does not build"; exit 1; }

example=$prefix/share/doc/declfit/examples/hyperbolic.txt
"$work/consumer/consumer" "$example" > "$work/consumer.out" || fail "the consumer failed"
"$prefix/bin/declfit" 2 "$example" | grep -E '^(q0|a|b|Standard Error) = ' > "$work/declfit.out" \
  || fail "the installed declfit printed no coefficients"
if ! cmp -s "$work/declfit.out" "$work/consumer.out"; then
  fail "the consumer's fit differs from the installed program's:"
  diff "$work/declfit.out" "$work/consumer.out" || true
fi

# The field tools' library writes the row that the installed declfit-batch
# writes for the first well of the example table.
table=$prefix/share/doc/declfit/examples/production.csv
"$work/consumer/field_consumer" "$table" > "$work/field_consumer.out" || fail "the field consumer failed"
# (Status 3: the example's last well is too short to fit.)
"$prefix/bin/declfit-batch" --well well --date date --volume oil_bbl --on-days days_on "$table" \
  > "$work/declfit-batch.csv" || [ $? -eq 3 ] || fail "the installed declfit-batch failed"
sed -n 2p "$work/declfit-batch.csv" > "$work/declfit-batch.out"
if ! cmp -s "$work/declfit-batch.out" "$work/field_consumer.out"; then
  fail "the field consumer's row differs from the installed declfit-batch's:"
  diff "$work/declfit-batch.out" "$work/field_consumer.out" || true
fi

# A consumer with a models/decline.h of its own on its include path.
"$cmake" -C "$consumer_cache" -S "$consumer_dir/../own_header" -B "$work/own_header" \
  -DCMAKE_PREFIX_PATH="$prefix" > "$work/own_header.log" 2>&1 &&
  "$cmake" --build "$work/own_header" >> "$work/own_header.log" 2>&1 &&
  "$work/own_header/own_header" > /dev/null ||
  { cat "$work/own_header.log"; fail "a consumer with its own models/decline.h fails"; }

# The installed plot script runs the declfit beside it, not one on the PATH.
if command -v gnuplot > /dev/null; then
  mkdir "$work/decoy"
  printf '#!/bin/sh\nexit 99\n' > "$work/decoy/declfit"
  chmod +x "$work/decoy/declfit"
  status=0
  PATH="$work/decoy:$PATH" "$prefix/bin/declfit-plot" 2 "$example" "$work/plot.svg" 2> "$work/plot.err" \
    || status=$?
  [ "$status" -eq 0 ] && [ -s "$work/plot.svg" ] \
    || { cat "$work/plot.err"; fail "the installed declfit-plot ended with $status"; }
else
  echo "gnuplot is missing: the installed declfit-plot is not run"
fi

exit $failed
