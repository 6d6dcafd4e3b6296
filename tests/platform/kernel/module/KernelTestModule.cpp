// A tiny shared object for the module-loading tests.
extern "C" int KernelTestAnswer() { return 42; }
