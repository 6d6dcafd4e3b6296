/*
 * Starts the service program through the shell, refusing when the product identifier or the path
 * is empty.
 */
#include "ShellAPI.h"
#include "WinUser.h"
#include "qelID/ServiceConstants.h"

namespace qelID {

bool StartServiceProgram(const std::u16string& productId, const std::u16string& servicePath,
                         const std::u16string& switchText) {
  if (productId.empty() || servicePath.empty()) return false;
  HINSTANCE result = ShellExecuteW(nullptr, u"open", servicePath.c_str(), switchText.c_str(), nullptr, SW_SHOWDEFAULT);
  // ShellExecuteW signals success by a value above 32, not by a real handle.
  return (INT_PTR)result > 32;
}

}  // namespace qelID
