// math_path: prints which of the C library's two paths of exp and pow this
// process takes, "fma" or "plain", and ends with 0; for results that match
// neither, it says so on standard error and ends with 1.
//
// glibc picks a version of exp and pow when the process starts: one built
// with fused multiply-add where the processor has FMA and AVX2, a plain one
// otherwise, or when GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA,-AVX masks
// them. The two round differently for about one argument in 1,500; the
// arguments below are such ones. The probe is linked as declfit is (statically
// when declfit is), so that it starts the same C library the same way and
// takes declfit's path.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// The arguments are volatile, so that the compiler cannot evaluate the calls
// itself.
volatile double expArgument = -0x1.0664c81c6778ep+3;
volatile double powBase = 0x1.5b7df8a1a6774p+1;
volatile double powExponent = -0x1.c80cbd823730cp+0;

struct Probe {
  const char* call;
  double value;  // what this process computes
  double fma;    // the result on each path
  double plain;
};

bool Same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

int main() {
  const Probe probes[] = {
      {"exp(-0x1.0664c81c6778ep+3)", std::exp(expArgument), 0x1.200d5284dc42dp-12,
       0x1.200d5284dc42cp-12},
      {"pow(0x1.5b7df8a1a6774p+1, -0x1.c80cbd823730cp+0)", std::pow(powBase, powExponent),
       0x1.59aa36d6823d7p-3, 0x1.59aa36d6823d6p-3},
  };
  bool fma = true;
  bool plain = true;
  for (const Probe& probe : probes) {
    fma = fma && Same(probe.value, probe.fma);
    plain = plain && Same(probe.value, probe.plain);
  }
  if (fma || plain) {
    std::puts(fma ? "fma" : "plain");
    return 0;
  }
  for (const Probe& probe : probes) {
    std::fprintf(stderr, "math_path: %s is %a; %a on the FMA path, %a on the plain one\n",
                 probe.call, probe.value, probe.fma, probe.plain);
  }
  return 1;
}
