// The camera made of a media file or a lavfi graph ($ORVANE_CAMERA_SOURCE): listed first, its
// pictures follow the kernel clock from the open, and it is gone once the source has ended.
#include "EngineTestMedia.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "support/TestClock.h"

using namespace QELVE;
using namespace enginetest;

namespace {

class CameraSource : public ::testing::Test {
protected:
    void TearDown() override
    {
        m_camera->Close();
        unsetenv("ORVANE_CAMERA_SOURCE");
        if (m_sample) m_sample->Release();
    }
    // Lists the cameras with the source set and opens the first.
    void OpenSource(const std::string& source)
    {
        setenv("ORVANE_CAMERA_SOURCE", source.c_str(), 1);
        std::vector<QELVECameraDevice> devices;
        ASSERT_TRUE(m_camera->EnumDevices(&devices));
        m_first = devices.front();
        ASSERT_TRUE(m_camera->Open(m_first.device));
    }
    // Left-half level of the next read (-1 when the camera is gone).
    int ReadLevel()
    {
        if (!m_camera->ReadFrame(m_sample)) return -1;
        return LeftLevel(m_sample->GetBuffer(), kWidth, kHeight, m_sample->GetStride());
    }

    CTestClock m_clock;
    QELVECamera* m_camera = GetQELVedioEngine(EngineModel::Player)->GetCamera();
    QELVEMediaSample* m_sample = CreateVideoSample(kWidth, kHeight, 32, 1);
    QELVECameraDevice m_first{};
};

TEST_F(CameraSource, AFilePlaysOnTheKernelClockAndEndsAsAnUnpluggedCamera)
{
    const std::string path = TempDir() + "/camera-source.mp4";
    ASSERT_TRUE(WriteTestVideo(path));
    OpenSource(path);
    EXPECT_EQ(std::u16string(u"camera-source.mp4"), std::u16string(m_first.name));
    EXPECT_EQ(U16("source:" + path), std::u16string(m_camera->GetOpenDevice()));
    QELVESize size = m_camera->GetFrameSize();
    EXPECT_EQ(kWidth, size.width);
    EXPECT_EQ(kHeight, size.height);

    // The clock stands still: the first picture, again and again.
    EXPECT_NEAR(LevelOf(0), ReadLevel(), 4);
    EXPECT_NEAR(LevelOf(0), ReadLevel(), 4);
    // Half a second on: frame 15, whatever was read in between.
    CTestClock::Advance(500);
    EXPECT_NEAR(LevelOf(15), ReadLevel(), 4);
    QELVEMediaSample* current = CreateVideoSample(kWidth, kHeight, 32, 1);
    ASSERT_TRUE(m_camera->GetCurrentFrame(current));
    EXPECT_NEAR(LevelOf(15), LeftLevel(current->GetBuffer(), kWidth, kHeight, current->GetStride()), 4);
    current->Release();
    // Its last frame (59) shows until its time is over; then the camera is gone.
    CTestClock::Advance(1480);
    EXPECT_NEAR(LevelOf(59), ReadLevel(), 4);
    CTestClock::Advance(40);
    EXPECT_EQ(-1, ReadLevel());
}

TEST_F(CameraSource, ALavfiGraphAndBadSources)
{
    OpenSource("lavfi:color=c=0x808080:size=64x48:rate=10");
    EXPECT_EQ(std::u16string(u"lavfi camera"), std::u16string(m_first.name));
    EXPECT_NEAR(0x80, ReadLevel(), 4);
    CTestClock::Advance(60000);
    EXPECT_NEAR(0x80, ReadLevel(), 4);  // an endless graph never goes
    m_camera->Close();
    EXPECT_EQ(nullptr, m_camera->GetOpenDevice());
    EXPECT_EQ(-1, ReadLevel());

    // A graph with an end goes as a file does.
    OpenSource("lavfi:color=c=0x808080:size=64x48:rate=25:duration=0.2");
    EXPECT_NEAR(0x80, ReadLevel(), 4);
    CTestClock::Advance(190);
    EXPECT_NEAR(0x80, ReadLevel(), 4);
    CTestClock::Advance(20);
    EXPECT_EQ(-1, ReadLevel());
    m_camera->Close();

    for (const char16_t* bad : {u"source:", u"source:/nonexistent/file.mp4", u"source:lavfi:nosuchfilter"})
        EXPECT_FALSE(m_camera->Open(bad));
    // Without the variable only devices are listed.
    unsetenv("ORVANE_CAMERA_SOURCE");
    std::vector<QELVECameraDevice> devices;
    m_camera->EnumDevices(&devices);
    for (const QELVECameraDevice& d : devices) EXPECT_NE(0, std::u16string(d.device).rfind(u"source:", 0));
}

}  // namespace
