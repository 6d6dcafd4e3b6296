// A second start of the editor reduced to its hand-over: reads its arguments as the command line
// and hands them to the running instance's main window.
#include "CommandLineFiles.h"
#include "Utf.h"

int main(int argc, char** argv) {
  std::vector<CString> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(CString(Utf8ToUtf16(argv[i]).c_str()));
  CommandLineFiles record;
  ReadCommandLineFilesFrom(arguments, record);
  HandOverToRunningInstance(record);
  return 0;
}
