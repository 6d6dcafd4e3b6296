// Resources of the shared object ResourceTestModule.so, loaded by the kernel tests.
STRINGTABLE
BEGIN
  7018 "from the module"
END
5 RCDATA "Blob.bin"
