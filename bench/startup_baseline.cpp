// The start-up baseline of the whole-program timing: a C++ program, built
// and linked like declfit, that only returns 0.
int main() { return 0; }
