// The video engine as the advanced option group's source of hardware encoders. Header only, so
// that the option store does not load the engine: a program that links the engine puts one into
// its context (AppHardwareEncoderSource) at start-up.
#pragma once

#include <cstring>
#include <vector>

#include "AdvancedOptions.h"
#include "QelVideoEngine.h"

class CEngineHardwareEncoderSource : public IHardwareEncoderSource {
 public:
  // A null engine asks the editor's engine (model 2) on each call.
  explicit CEngineHardwareEncoderSource(QELVE::IQELVideoEngine* engine = nullptr) : m_engine(engine) {}

  bool EnumHardwareEncoders(std::vector<HardwareEncoderRecord>* list) override {
    static_assert(sizeof(HardwareEncoderRecord) == sizeof(QELVE::QELVEHardwareEncoderInfo));
    QELVE::IQELVideoEngine* engine = m_engine ? m_engine : QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
    if (list) list->clear();
    if (!engine) return false;
    std::vector<QELVE::QELVEHardwareEncoderInfo> infos;
    bool available = engine->EnumHardwareEncoders(&infos);
    if (list) {
      for (const auto& info : infos) {
        HardwareEncoderRecord record;
        record.kind = info.kind;
        std::memcpy(record.name, info.name, sizeof record.name);
        list->push_back(record);
      }
    }
    return available;
  }

 private:
  QELVE::IQELVideoEngine* m_engine;
};
