// Volume envelope and audio effect edits of a clip that carries sound (an audio clip, or a video
// clip with its own sound). Each step does nothing on a clip whose sound cannot be edited (a
// locked or disabled audio clip, a video clip whose sound was separated); the command is still
// recorded. Every step that runs ends with the audio-line notice and the modified flag.
//
// The clip is not kept alive by the commands: the undo order keeps it in the project while a
// command that names it can run, and the lists are cleared when the project changes.
#pragma once

#include <vector>

#include "AudioControlLine.h"
#include "Command.h"

class CTAudioStream;

class CCommandAudioAddControlPoint : public CCommand {
 public:
  CCommandAudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return CString(); }

 private:
  CTAudioStream* m_pClip;
  CAudioControlPointHandle m_point;
};

class CCommandAudioDeleteControlPoint : public CCommand {
 public:
  CCommandAudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

 private:
  CTAudioStream* m_pClip;
  CAudioControlPointHandle m_point;
};

// Takes every point that is not a default point off the envelope.
class CCommandAudioRemoveAllControlPoint : public CCommand {
 public:
  CCommandAudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points);
  void Execute() override;
  void Undo() override;
  void Redo() override { Execute(); }
  CString GetName() const override { return CString(); }

 private:
  CTAudioStream* m_pClip;
  CAudioControlPointList m_points;
};

// The end of a drag of one point: the drag already moved it.
class CCommandAudioUpdateControlPoint : public CCommand {
 public:
  CCommandAudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                                  const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

 private:
  void MovePoint(const CTimeStamp& time, int32_t percent);

  CTAudioStream* m_pClip;
  CAudioControlPointHandle m_point;
  CTimeStamp m_oldTime;
  CTimeStamp m_newTime;
  int32_t m_nOldPercent;
  int32_t m_nNewPercent;
};

// The end of a drag of the segment between two points: the drag already set both levels. Either
// point may be missing.
class CCommandAudioUpdateControlLine : public CCommand {
 public:
  CCommandAudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first, CAudioControlPointHandle second,
                                 int32_t oldFirst, int32_t oldSecond, int32_t newFirst, int32_t newSecond);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

 private:
  void SetLevels(int32_t first, int32_t second);

  CTAudioStream* m_pClip;
  CAudioControlPointHandle m_first;
  CAudioControlPointHandle m_second;
  int32_t m_nOldFirst;
  int32_t m_nOldSecond;
  int32_t m_nNewFirst;
  int32_t m_nNewSecond;
};

// A fade in (0) or fade out (1) applied to the envelope. Both point lists are kept with each
// point's time and level, so undo and redo give back exactly what was there, also for a point that
// the fade kept but raised to full volume.
class CCommandAudioEffectAdd : public CCommand {
 public:
  CCommandAudioEffectAdd(CTAudioStream* clip, int32_t effect);
  void Execute() override;
  void Undo() override;
  void Redo() override;
  CString GetName() const override { return CString(); }

 private:
  struct PointState {
    CAudioControlPointHandle point;
    CTimeStamp time;
    int32_t percent;
  };
  static std::vector<PointState> Capture(const CAudioControlLine& line);
  void Restore(const std::vector<PointState>& states);

  CTAudioStream* m_pClip;
  int32_t m_nEffect;
  std::vector<PointState> m_before;
  std::vector<PointState> m_after;
};
