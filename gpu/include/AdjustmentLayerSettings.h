// The values of one adjustment layer, one class per kind, all derived from
// CAdjustmentLayerSettings. A settings object compares and clones itself, is written and read as
// an XML element ("AdjustmentLayer" + the kind's name, attribute "version", one child per value)
// and read from a typed "command"/"parameters" text, and describes the one effect that applies its
// values (GetEffectSetup) from which GetAdjustmentEffect builds the renderer's effect chain.
//
// Values read from outside (XML, typed text, the project file) are checked against the ranges the
// property panel offers; a value outside them, or one that is not a finite number, takes the
// kind's default instead. Values set directly in code are not limited.
//
// Objects are made with std::make_shared and passed as std::shared_ptr only. No locks: the UI
// thread writes the values, the drawing thread reads them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EITCCXMLParser.h"
#include "XMLElement.h"
#include "XMLParser.h"
#include "afx.h"

class CDirect2DContextWrapper;
class CAdjustmentLayerEffectChain;

// The picture a chain will run on: scale from the layer image's pixels to the pixels drawn
// (1.0 from the layer renderer) and the layer image's size.
struct AdjustmentImageInfo {
  float scale = 1.0f;
  int32_t width = 0;
  int32_t height = 0;
};

// The effect class a kind's one chain node is made of.
enum AdjustmentEffectClass {
  AdjustmentEffectNone = 0,  // no node (a blur type without effect)
  AdjustmentEffectRGB,
  AdjustmentEffectBlackAndWhite,
  AdjustmentEffectExposure,
  AdjustmentEffectPhotoEffect,
  AdjustmentEffectGaussianBlur,     // built-in
  AdjustmentEffectDirectionalBlur,  // built-in
  AdjustmentEffectUnsharpMask,
  AdjustmentEffectVignette,
  AdjustmentEffectVibrance,
  AdjustmentEffectWhiteBalance,
  AdjustmentEffectLCE,
};

// One property value set by index on the effect, as the bytes SetValue takes.
struct AdjustmentEffectProperty {
  uint32_t index = 0;
  std::vector<uint8_t> bytes;

  static AdjustmentEffectProperty Float(uint32_t index, float value);
  static AdjustmentEffectProperty UInt32(uint32_t index, uint32_t value);
  static AdjustmentEffectProperty Vector2(uint32_t index, float x, float y);
  // The value read back as the type it was made with (0 when the size does not fit).
  float AsFloat(int component = 0) const;
  uint32_t AsUInt32() const;
};

struct AdjustmentEffectSetup {
  AdjustmentEffectClass effect = AdjustmentEffectNone;
  std::vector<AdjustmentEffectProperty> properties;  // in the order they are set
};

class CAdjustmentLayerSettings {
public:
  CAdjustmentLayerSettings() = default;
  CAdjustmentLayerSettings(const CAdjustmentLayerSettings&) = default;
  CAdjustmentLayerSettings& operator=(const CAdjustmentLayerSettings&) = default;
  virtual ~CAdjustmentLayerSettings() = default;

  virtual int32_t GetVersionMajor() const { return m_nVersionMajor; }
  virtual int32_t GetVersionMinor() const { return m_nVersionMinor; }
  // Same run-time class, same version major and the same values (floats exactly); the base
  // alone compares the version major.
  virtual bool IsEqual(const CAdjustmentLayerSettings& other) const;
  virtual std::shared_ptr<CAdjustmentLayerSettings> Clone() const;
  // A fresh effect chain for the values, or an empty pointer when the effect cannot be made.
  virtual std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(CDirect2DContextWrapper* context,
                                                                           const AdjustmentImageInfo& info) const;
  virtual int32_t GetKind() const { return 0; }
  // Parses text as the typed form and loads the values found; false (nothing changed) when the
  // text is not XML.
  virtual bool LoadFromString(CString text);
  // Appends this object's element to parent; null without a parent.
  virtual CXMLElement* Save(CXMLElement* parent) const;
  virtual bool Load(const CXMLElement* element);
  virtual void LoadValues(const CEITCCXMLParser& reader);

  // The effect and property values the chain's node is made of; false for the base.
  virtual bool GetEffectSetup(const AdjustmentImageInfo& info, AdjustmentEffectSetup& setup) const;
  // "AdjustmentLayer" + the kind's name; empty for the base.
  virtual LPCWSTR GetElementName() const { return u""; }

protected:
  // Save: the kind's element with version "1", or null without a parent.
  CXMLElement* SaveElement(CXMLElement* parent) const;
  // Load: the element name and version check; on failure both version fields become 0.
  bool CheckElement(const CXMLElement* element);

  // Element-form readers: false when the child or its text is missing (value unchanged).
  // A value outside [min, max] (or not finite) becomes fallback.
  static bool LoadChildInt(const CXMLElement* element, LPCWSTR name, int32_t& value, int32_t min, int32_t max,
                           int32_t fallback);
  static bool LoadChildFloat(const CXMLElement* element, LPCWSTR name, float& value, float min, float max,
                             float fallback);
  // Typed-form readers: a missing value stays; one out of range becomes fallback.
  static void ReadTypedInt(const CEITCCXMLParser& reader, LPCWSTR id, int32_t& value, int32_t min, int32_t max,
                           int32_t fallback);
  static void ReadTypedFloat(const CEITCCXMLParser& reader, LPCWSTR id, float& value, float min, float max,
                             float fallback);
  // The value, or fallback when it lies outside [min, max] or is not finite.
  static int32_t Ranged(int64_t value, int32_t min, int32_t max, int32_t fallback);
  static float Ranged(double value, float min, float max, float fallback);

  // Builds the one-node chain of GetEffectSetup. Left to the Direct2D layer: until it exists
  // every kind answers with the empty pointer of a failed effect creation.
  std::shared_ptr<CAdjustmentLayerEffectChain> BuildEffectChain(CDirect2DContextWrapper* context,
                                                                const AdjustmentImageInfo& info) const;

public:
  int32_t m_nVersionMajor = 1;
  int32_t m_nVersionMinor = 0;
};

// Kind codes of GetKind.
enum AdjustmentLayerKind {
  AdjustmentLayerKindExposure = 1,
  AdjustmentLayerKindBlur = 2,
  AdjustmentLayerKindBlackAndWhite = 9,
  AdjustmentLayerKindRGB = 12,
  AdjustmentLayerKindVignette = 15,
  AdjustmentLayerKindSharpen = 16,
  AdjustmentLayerKindVibrance = 18,
  AdjustmentLayerKindLCE = 20,
  AdjustmentLayerKindPhotoEffect = 23,
  AdjustmentLayerKindWhiteBalance = 24,
};
