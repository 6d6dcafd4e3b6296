// Commands that change a clip's placement and appearance record (opacity, blend mode, rotation,
// placement matrix), and the paste of copied appearance onto several clips.
#pragma once

#include <memory>

#include "Command.h"
#include "ImageProperty.h"
#include "TElement.h"

// One value of the record, before and after; Execute and Redo write the new value, Undo the old.
template <typename TValue>
class CImageValueCommand : public CCommand {
 public:
  // Writes an absolute value, not a difference, so running it when the clip already shows the new
  // value, as after a live preview, does not apply the change twice.
  void Execute() override { Write(m_newValue); }
  void Undo() override { Write(m_oldValue); }
  void Redo() override { Write(m_newValue); }

 protected:
  // Both values come from the caller. The old one must be taken before the clip is changed, or
  // Undo would write the new value again.
  CImageValueCommand(CTElement* element, const TValue& oldValue, const TValue& newValue)
      : m_pElement(element), m_oldValue(oldValue), m_newValue(newValue) {}
  // The one step that differs between the value commands: a derived class stores the value in its
  // own field of the record, and the direction is decided by which value is handed in.
  virtual void Apply(CImageProperty& property, const TValue& value) = 0;

 private:
  void Write(const TValue& value);
  // Not a counted handle: the command does not keep the clip alive by itself.
  CTElement* m_pElement;
  TValue m_oldValue;
  TValue m_newValue;
};

class CCommandUpdateImageBlendMode : public CImageValueCommand<int32_t> {
 public:
  CCommandUpdateImageBlendMode(CTElement* element, int32_t oldValue, int32_t newValue)
      : CImageValueCommand(element, oldValue, newValue) {}
  CString GetName() const override { return u"COMMAND: BLEND_MODE_UPDATE"; }

 private:
  void Apply(CImageProperty& property, const int32_t& value) override { property.SetBlendMode(value); }
};

class CCommandUpdateImageOpacity : public CImageValueCommand<int32_t> {
 public:
  CCommandUpdateImageOpacity(CTElement* element, int32_t oldValue, int32_t newValue)
      : CImageValueCommand(element, oldValue, newValue) {}
  CString GetName() const override { return u"COMMAND: OPACITY_UPDATE"; }

 private:
  void Apply(CImageProperty& property, const int32_t& value) override { property.SetOpacity(value); }
};

class CCommandUpdateImageRotation : public CImageValueCommand<float> {
 public:
  CCommandUpdateImageRotation(CTElement* element, float oldValue, float newValue)
      : CImageValueCommand(element, oldValue, newValue) {}
  CString GetName() const override { return u"COMMAND: ROTATION_UPDATE"; }

 private:
  // The angle lives in the nested rotation data, so the rest of the record stays untouched. Going
  // from 0 to 90, Execute sets 90, Undo 0 and Redo 90 again.
  void Apply(CImageProperty& property, const float& value) override { property.GetRotationData().SetAngle(value); }
};

class CCommandUpdateImageTransform : public CImageValueCommand<CImageMatrix> {
 public:
  CCommandUpdateImageTransform(CTElement* element, const CImageMatrix& oldValue, const CImageMatrix& newValue)
      : CImageValueCommand(element, oldValue, newValue) {}
  CString GetName() const override { return u"COMMAND: TRANSFER_UPDATE"; }

 private:
  // A zero canvas size keeps the stored one.
  void Apply(CImageProperty& property, const CImageMatrix& value) override { property.SetMatrix(value, 0, 0); }
};

class CCommandPasteProperties : public CCommand {
 public:
  CCommandPasteProperties(const CTElementList& elements, const CImageProperty* source);
  void Execute() override;
  void Undo() override;
  // Execute has to give the same result when run a second time, from the state Undo has restored.
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: PASTE PROPERTIES."; }

 private:
  void Announce();
  CTElementList m_elements;
  // Undo needs a record for each clip, because the clips may have looked different before they all
  // received the same source.
  std::vector<CRefHandle<CImageProperty>> m_saved;
  // Owned by the command, so a redo does not depend on the caller's source still existing.
  std::unique_ptr<CImageProperty> m_pSource;
};

namespace CommandSteps {
// Kind 26 with the clips, then modified.
void ImagePropertiesChanged(const CTElementList& clips);
}  // namespace CommandSteps
