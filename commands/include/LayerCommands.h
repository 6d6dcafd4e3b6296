// Commands on a clip's adjustment-layer bars: dropping filters, moving and resizing a bar,
// deleting bars, removing all layers of clips, and changing a filter's settings.
#pragma once

#include <memory>
#include <vector>

#include "Command.h"
#include "TElement.h"

// Changes the filter bars on clips in a way that can be undone, including the layers that hold the
// bars. Adding and removing bars can leave a layer empty, so those commands keep the layers they
// take away together with their positions. Moving and resizing keep a single other value and swap
// it with the bar's, which lets Redo run Undo. A settings change instead holds both states and
// applies one or the other.
class CAdjustmentLayerSettings;
class CLayerProperty;
class CPropertyLayer;

using CLayerHandleList = std::vector<CRefHandle<CPropertyLayer>>;

class CCommandAddFilterLayerProperty : public CCommand {
 public:
  CCommandAddFilterLayerProperty(CTElement* subject, const CTElementList& clips, const CLayerPropertyList& properties);
  void Execute() override;
  void Undo() override;
  // Not the same as Execute: after an undo, the layers kept in m_savedLayers have to go back at
  // their positions before the bars can stand on them again.
  void Redo() override;
  CString GetName() const override { return u"COMMAND: ADD_FILTER_PROPERTY"; }

 private:
  CTElement* m_pSubject;
  CTElementList m_clips;
  CLayerPropertyList m_properties;
  // Layers the undo took away with their last bar, and where they stood.
  CLayerHandleList m_savedLayers;
  std::vector<int32_t> m_savedPositions;
};

class CCommandMoveFilterLayerProperty : public CCommand {
 public:
  CCommandMoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin);
  void Execute() override;
  void Undo() override;
  // Undo has to exchange the two begins for this to work. For a bar dragged from 2 s to 5 s, Undo
  // sets 2 s and keeps 5 s, and the next call sets 5 s and keeps 2 s.
  void Redo() override { Undo(); }
  CString GetName() const override { return u"COMMAND: MOVE_FILTER_PROPERTY"; }

 private:
  CLayerProperty* m_pProperty;
  CTimeStamp m_otherBegin;
};

class CCommandResizeFilterLayerProperty : public CCommand {
 public:
  CCommandResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge, const CTimeStamp& time);
  void Execute() override;
  void Undo() override;
  void Redo() override { Undo(); }
  CString GetName() const override { return u"COMMAND: RESIZE_FILTER_PROPERTY"; }

 private:
  CLayerProperty* m_pProperty;
  // Tells which end of the bar m_otherTime belongs to; it must stay the same through undo and
  // redo.
  int32_t m_bBeginEdge;
  CTimeStamp m_otherTime;
};

class CCommandRemoveFilterLayerProperties : public CCommand {
 public:
  CCommandRemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: REMOVE_FILTER_PROPERTY"; }

 private:
  CTElement* m_pSubject;
  CLayerPropertyList m_properties;
  CLayerHandleList m_savedLayers;
  // Matched by index with m_savedLayers.
  std::vector<int32_t> m_savedPositions;
};

class CCommandRemoveAllFilterLayerProperties : public CCommand {
 public:
  explicit CCommandRemoveAllFilterLayerProperties(const CTElementList& clips);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return u"COMMAND: REMOVE_ALL_FILTERS"; }

 private:
  CTElementList m_clips;
  CLayerPropertyList m_properties;
};

class CCommandUpdateFilterLayerPropertySetting : public CCommand {
 public:
  CCommandUpdateFilterLayerPropertySetting(const CLayerPropertyList& properties,
                                           std::shared_ptr<CAdjustmentLayerSettings> before,
                                           std::shared_ptr<CAdjustmentLayerSettings> after);
  void Execute() override { Apply(m_pAfter); }
  void Undo() override { Apply(m_pBefore); }
  void Redo() override { Apply(m_pAfter); }
  CString GetName() const override { return CString(); }

 private:
  void Apply(const std::shared_ptr<CAdjustmentLayerSettings>& settings);
  CLayerPropertyList m_properties;
  // Shared ownership keeps both settings objects alive for as long as the command may switch
  // between them.
  std::shared_ptr<CAdjustmentLayerSettings> m_pBefore;
  std::shared_ptr<CAdjustmentLayerSettings> m_pAfter;
};
