#!/usr/bin/env bash
# forecast_errors.sh DECLFIT_FORECAST
#
# Every error of declfit-forecast: the arguments of each row give the row's
# status, exactly the row's one line on standard error and nothing on
# standard output. @W@ in the arguments is a work folder that holds the
# fits files below.
set -u
forecast=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# Fits files: a header without time_unit, a coefficient that is not a
# number, a row short of fields, a model that is no curve, and two wells of
# which the second cannot be forecast to a limit above its q0.
header=well,model,status,q0,a,b,time_unit
printf 'well,model,status,q0,a,b\nw,exponential,ok,1,1,0\n' > "$work/no-unit.csv"
printf '%s\nw,exponential,ok,1000,x,0,years\n' "$header" > "$work/not-number.csv"
printf '%s\nw,exponential,ok,1000\n' "$header" > "$work/short.csv"
printf '%s\nw,best,ok,1000,1,0,years\n' "$header" > "$work/best.csv"
printf '%s\nw,hyperbolic,ok,1000,2,0.5,weeks\n' "$header" > "$work/weeks.csv"
printf '%s\nhigh,exponential,ok,1000,2,0,years\nlow,exponential,ok,10,2,0,years\n' "$header" > "$work/two.csv"
: > "$work/empty.csv"
# A type curve's summary (no time_unit), and economic terms naming a well no
# curve is priced as.
printf 'item,model,status,reason,q0,a,b\np50_curve,exponential,ok,,100,24,0\n' > "$work/type.csv"
printf 'well,wi\n*,1\nW9,0.5\n' > "$work/econ.csv"

while IFS='|' read -r want_status want_err args; do
  [ -z "$want_status" ] && continue
  read -r -a argv <<< "${args//@W@/$work}"
  "$forecast" "${argv[@]}" > "$work/out" 2> "$work/err"
  status=$?
  want_err=${want_err//@W@/$work}
  if [ "$status" -ne "$want_status" ] || [ "$(cat "$work/err")" != "$want_err" ]; then
    echo "FAIL [$args]: status $status (want $want_status), standard error:"
    cat "$work/err"
    echo "want: $want_err"
    failed=1
  fi
  # A run that fails as a whole writes nothing, but with --from the rows
  # before the bad line (here only the header); status 3 keeps the rows
  # that could be forecast.
  if [ "$want_status" -eq 1 ] && [ "$(wc -l < "$work/out")" -gt "$([[ $args == *--from* ]] && echo 1 || echo 0)" ]; then
    echo "FAIL [$args]: standard output holds more than it should: $(cat "$work/out")"
    failed=1
  fi
  if [ "$want_status" -eq 3 ] && [ "$(sed -n '2s/,.*//p' "$work/out")" != high ]; then
    echo "FAIL [$args]: the well that can be forecast is missing"
    failed=1
  fi
done <<'ROWS'
1|declfit-forecast: no curve: give --model M --q0 Q --a A (and --b B), or --from FITS.csv|--q0 1000 --a 8 --limit 5
1|declfit-forecast: the curve needs --q0 Q and --a A|--model exp --a 8 --limit 5
1|declfit-forecast: the curve needs --q0 Q and --a A|--model exp --q0 1000 --limit 5
1|declfit-forecast: the hyperbolic model needs --b B|--model hyp --q0 1000 --a 8 --limit 5
1|declfit-forecast: --b goes with the hyperbolic model only: the exponential curve has b = 0|--model exp --q0 1000 --a 8 --b 0 --limit 5
1|declfit-forecast: --b goes with the hyperbolic model only: the harmonic curve has b = 1|--model har --q0 1000 --a 8 --b 1 --limit 5
1|declfit-forecast: --model needs exponential, hyperbolic, harmonic, exp, hyp or har, not 'best'|--model best --q0 1000 --a 8
1|declfit-forecast: --model needs exponential, hyperbolic, harmonic, exp, hyp or har, not 'all'|--model all --q0 1000 --a 8
1|declfit-forecast: --q0 needs a number, not 'abc'|--model exp --q0 abc --a 8
1|declfit-forecast: --a needs a number, not 'inf'|--model exp --q0 1000 --a inf
1|declfit-forecast: --b needs a number, not '0.5x'|--model hyp --q0 1000 --a 8 --b 0.5x
1|declfit-forecast: --limit needs a positive number, not '0'|--model exp --q0 1000 --a 8 --limit 0
1|declfit-forecast: --horizon needs a non-negative number, not '-1'|--model exp --q0 1000 --a 8 --horizon -1
1|declfit-forecast: --step needs a positive number, not '0'|--model exp --q0 1000 --a 8 --horizon 10 --step 0
1|declfit-forecast: --step needs a positive number or a fraction N/D of two, not '1/0'|--model exp --q0 1000 --a 8 --horizon 10 --step 1/0
1|declfit-forecast: --step needs a positive number or a fraction N/D of two, not '1/x'|--model exp --q0 1000 --a 8 --horizon 10 --step 1/x
1|declfit-forecast: --dmin needs a positive number, not '-0.1'|--model exp --q0 1000 --a 8 --dmin -0.1
1|declfit-forecast: --dmin-effective needs a fraction below 1, not '1'|--model exp --q0 1000 --a 8 --time-unit years --dmin-effective 1
1|declfit-forecast: --dmin-effective is per year: it needs --time-unit U|--model hyp --b 0.5 --q0 1000 --a 8 --dmin-effective 0.1 --limit 5
1|declfit-forecast: --time-unit needs years, months or days, not 'weeks'|--model exp --q0 1000 --a 8 --time-unit weeks
1|declfit-forecast: --limit needs a value|--model exp --q0 1000 --a 8 --limit
1|declfit-forecast: unknown option --frobnicate|--model exp --q0 1000 --a 8 --frobnicate 1
1|declfit-forecast: unknown option -x|--model exp --q0 1000 --a 8 -x
1|declfit-forecast: unexpected argument 'extra'|--model exp --q0 1000 --a 8 extra
1|declfit-forecast: --summary takes no value|--model exp --q0 1000 --a 8 --summary=yes
1|declfit-forecast: --output needs a file name|--model exp --q0 1000 --a 8 --limit 5 --output=
1|declfit-forecast: q0 must be positive and finite|--model exp --q0 -1 --a 8 --limit 5
1|declfit-forecast: a must be positive and finite|--model exp --q0 1000 --a 0 --limit 5
1|declfit-forecast: b must be finite and not negative|--model hyp --q0 1000 --a 8 --b -0.5 --limit 5
1|declfit-forecast: dmin is so small that the switch to it is beyond the range of a double|--model hyp --q0 1000 --a 8 --b 2 --dmin 1e-320 --summary
1|declfit-forecast: dmin is so small that the switch to it is beyond the range of a double|--model hyp --q0 1000 --a 8 --b 2 --dmin 1e-320 --horizon 10
1|declfit-forecast: the limit rate is above q0|--model exp --q0 1000 --a 8 --limit 1000.5
1|declfit-forecast: the EUR is infinite: b >= 1 with no limit, horizon or dmin|--model har --q0 1000 --a 8 --summary
1|declfit-forecast: the EUR is infinite: b >= 1 with no limit, horizon or dmin|--model hyp --b 1.5 --q0 1000 --a 8 --summary
1|declfit-forecast: a volume of the forecast is beyond the range of a double|--model exp --q0 1e300 --a 1e300 --summary
1|declfit-forecast: a volume of the forecast is beyond the range of a double|--model exp --q0 1e308 --a 10 --horizon 2
1|declfit-forecast: a volume of the forecast is beyond the range of a double|--model exp --q0 1e308 --a 10 --horizon 2 --summary
1|declfit-forecast: a volume of the forecast is beyond the range of a double|--model exp --q0 1e306 --a 1 --horizon 2 --time-unit years
1|declfit-forecast: the forecast table has no end: give a horizon or a limit rate that is reached|--model exp --q0 1000 --a 8
1|declfit-forecast: the forecast table would have more than 1000000 rows: the step is too small for its end|--model exp --q0 1000 --a 8 --horizon 1e6 --step 0.5
1|declfit-forecast: write error on /dev/full|--model exp --q0 1000 --a 8 --limit 5 -o /dev/full
1|declfit-forecast: @W@/missing/out.csv: No such file or directory|--model exp --q0 1000 --a 8 --limit 5 -o @W@/missing/out.csv
1|declfit-forecast: --from reads the curves from its file: leave out --model, --q0, --a and --b|--from @W@/two.csv --model exp
1|declfit-forecast: @W@/missing.csv: No such file or directory|--from @W@/missing.csv --limit 5
1|declfit-forecast: @W@: read error|--from @W@ --limit 5
1|declfit-forecast: @W@/empty.csv: empty: no header|--from @W@/empty.csv --limit 5
1|declfit-forecast: @W@/no-unit.csv: no column time_unit: not a CSV output of declfit-batch nor a summary of declfit-typecurve|--from @W@/no-unit.csv --limit 5
1|declfit-forecast: @W@/type.csv: a type curve's summary has no time_unit: give --time-unit U|--from @W@/type.csv --limit 5
1|declfit-forecast: @W@/not-number.csv: line 2: a is not a number|--from @W@/not-number.csv --limit 5
1|declfit-forecast: @W@/short.csv: line 2: 4 fields, the header has 7|--from @W@/short.csv --limit 5
1|declfit-forecast: @W@/best.csv: line 2: the model is not exponential, hyperbolic or harmonic|--from @W@/best.csv --limit 5
1|declfit-forecast: @W@/weeks.csv: line 2: the time_unit is not years, months or days|--from @W@/weeks.csv --limit 5
1|declfit-forecast: @W@/two.csv is the input @W@/two.csv: writing would destroy it; write to another file|--from @W@/two.csv --limit 20 -o @W@/two.csv
1|declfit-forecast: @W@/./two.csv is the input @W@/two.csv: writing would destroy it; write to another file|--from @W@/two.csv --limit 20 --summary -o @W@/./two.csv
3|declfit-forecast: @W@/two.csv: line 3: well low: the limit rate is above q0|--from @W@/two.csv --limit 20 --summary
3|declfit-forecast: @W@/two.csv: line 3: well low: the limit rate is above q0|--from @W@/two.csv --limit 20
1|declfit-forecast: economics need --as-of DATE: the date of the curve's t = 0|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70
1|declfit-forecast: economics run by calendar months: give --time-unit U, the unit of the curve's time|--model exp --q0 100 --a 24 --limit 5 --oil-price 70 --as-of 2027-01-01
1|declfit-forecast: economics price a forecast: give --limit QL, --horizon T or --dmin D|--model exp --q0 100 --a 24 --time-unit months --oil-price 70 --as-of 2027-01-01
1|declfit-forecast: --as-of goes with economics: give --economics FILE, --prices FILE, --sec-prices FILE, --oil-price or --gas-price|--model exp --q0 100 --a 24 --time-unit months --limit 5 --as-of 2027-01-01
1|declfit-forecast: the gas has no price: give --gas-price, --prices FILE or --sec-prices FILE|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70 --product gas --as-of 2027-01-01
1|declfit-forecast: --cashflow-file is declfit-batch's: here the table is the cash flow|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70 --as-of 2027-01-01 --cashflow-file @W@/cf.csv
1|declfit-forecast: --step: with economics the table is the monthly cash flow|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70 --as-of 2027-01-01 --step 2
1|declfit-forecast: @W@/two.csv: economics price a curve from its t = 0: the rows of declfit-batch start at their first date; price fitted wells with declfit-batch, whose cash flow starts where production ends|--from @W@/two.csv --limit 5 --oil-price 70 --as-of 2027-01-01
1|declfit-forecast: @W@/econ.csv:3: well "W9" of the economics file is not in the input|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70 --as-of 2027-01-01 --economics @W@/econ.csv
1|declfit-forecast: @W@/econ.csv is the input @W@/econ.csv: writing would destroy it; write to another file|--model exp --q0 100 --a 24 --time-unit months --limit 5 --oil-price 70 --as-of 2027-01-01 --economics @W@/econ.csv -o @W@/econ.csv
ROWS
exit $failed
