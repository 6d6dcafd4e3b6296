// CUpdateNotificationData: the record a subject hands its observers through CObservable::Notify.
// Built zeroed by the sender, which sets the kind and the values of that kind, and owns it.
// The element list holds plain pointers that are valid only during the notification.
#pragma once

#include <cstdint>
#include <vector>

#include "TimeStamp.h"
#include "windows.h"

class CTElement;

class CUpdateNotificationData {
 public:
  // The kind codes and who sends them; 18, 19 and 24 are never sent.
  enum Kind : int32_t {
    VerticalScroll = 1,           // the track viewer after a vertical scroll
    ZoomChanged = 2,              // value: the playhead's shift in pixels (the timeline scale's observers)
    DragStateChanged = 3,         // a library drag started or ended
    TrackAdded = 4,
    TrackInsertedKeepScroll = 5,  // value: the new track's height
    TrackInserted = 6,            // value: the new track's height
    TrackHeightChanged = 7,       // value: new height minus old
    AllTrackHeightsChanged = 8,
    TrackRemoved = 9,             // value: the removed height
    TrackEnableChanged = 10,      // area: the track's
    TrackLockChanged = 11,        // area: the track's
    TrackNameChanged = 12,        // area: the track's
    ElementsChanged = 13,         // value 1 keeps the snap points
    PlayheadNextFrame = 14,
    PlayheadPreviousFrame = 15,
    PlayheadNextMedia = 16,
    PlayheadPreviousMedia = 17,
    PlayheadMoved = 20,           // time: the playhead's
    SelectionChanged = 21,        // value 1 rebuilds the properties pane
    ElementActivated = 22,        // subject: the element
    LayersChanged = 23,           // subject, elements: whose adjustment layers changed
    TransitionsChanged = 25,      // elements: whose transitions changed
    ImagePropertiesChanged = 26,  // elements: whose image properties changed
    CaptionTextChanged = 27,      // subject: the caption; area: its
    AudioLineChanged = 28,        // area: the audio clip's
    PlayheadToCaption = 29,
    CaptionPropertyChanged = 30,
    PlayheadJumped = 31,          // time: the new playhead time
  };

  CUpdateNotificationData() = default;
  explicit CUpdateNotificationData(int32_t kind) : m_nKind(kind) {}
  virtual ~CUpdateNotificationData() = default;

  int32_t m_nKind = 0;
  RECT m_rcArea{0, 0, 0, 0};
  CTimeStamp m_time;
  int32_t m_nValue = 0;
  CTElement* m_pSubject = nullptr;
  std::vector<CTElement*> m_elements;
};
