// qelID::AppContext: what the in-app services ask of the host application.
#pragma once

#include <string>

namespace qelID {

class AppContext {
 public:
  virtual ~AppContext() = default;
  // The application's display name: title of the services' message boxes, text of the update
  // dialog. Never fails.
  virtual std::u16string GetDisplayName() = 0;
  // The application's registry key path relative to a root, base of the services' values
  // ("<key>\Reachline2"). Never fails.
  virtual std::u16string GetRegistryKey() = 0;
};

}  // namespace qelID
