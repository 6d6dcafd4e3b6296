/*
 * Swallows left-button and mouse-move messages with empty handlers, so they are not passed on to
 * CMXSlider.
 */
#include "MXVolumeSlider.h"

IMPLEMENT_DYNAMIC(CMXVolumeSlider, CMXSlider)

BEGIN_MESSAGE_MAP(CMXVolumeSlider, CMXSlider)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CMXVolumeSlider::OnLButtonDown(UINT, CPoint) {}
void CMXVolumeSlider::OnMouseMove(UINT, CPoint) {}
void CMXVolumeSlider::OnLButtonUp(UINT, CPoint) {}
