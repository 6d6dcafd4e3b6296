/*
 * Creates the process's one drag state on the first call.
 */
#include "DragDropState.h"

CDragDropState* CDragDropState::GetInstance() {
  static CDragDropState state;
  return &state;
}
