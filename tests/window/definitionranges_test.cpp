// Device definitions whose numbers no control can take, through the real
// window against the simulated controllers: the connection refuses the
// definition with a log line, builds no item from it, says that the device
// does not match, and leaves the device as it was.

#include "sectionsfixture.h"

#include "params/definition.h"
#include "shell/logger.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cmath>

namespace {

// Lines of the program logs holding `text`. Tests running beside this one
// log into the same folder: callers compare counts before and after.
int LoggedLines(const QByteArray& text)
{
    FlushLog();
    int n = 0;
    for (const QFileInfo& file : QDir(QStringLiteral("logs")).entryInfoList(QDir::Files)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) n += line.contains(text) ? 1 : 0;
    }
    return n;
}

using DefinitionRanges = SectionsFixture;

TEST_F(DefinitionRanges, NumbersBeyondTheControlsRefuseTheDefinition)
{
    const struct {
        const char* personality;
        const char* section;
        const char* after;     // the line the damaged keys follow
        const char* keys;
        const char* logged;    // what the log line says
    } cases[] = {
        {"card-road-a", "[ROAD_ESC]", "item12_mode=5\n", "item12_min=3000000000\nitem12_max=255\n",
         "item12 (Throttle Rate) has a track-bar range 3000000000..255"},
        {"card-road-a", "[ROAD_ESC]", "item22_mode=9\n", "item20_evalue=-2147483648rpm|5000rpm(*)\n",
         "item20 (Boost Start RPM)"},
        {"esc-b", "[Corvelle_V5]", "item25_mode=12\n", "item25_evalue=1474836489k(*)|Custom\n",
         "item25 (Brake Frequency Curve) has a frequency entry \"1474836489k(*)\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        window.reset();
        sim::Reset();
        UseShippedFilesIn(0);
        EditLangIni([&c](QByteArray& text) {
            const qsizetype at = text.indexOf(c.after, text.indexOf(c.section));
            ASSERT_GE(at, 0);
            text.insert(at + qstrlen(c.after), c.keys);
        });
        const int logged = LoggedLines(c.logged);
        ui.shown.clear();
        ASSERT_TRUE(Connect(QString::fromLatin1(c.personality)));
        EXPECT_GT(LoggedLines(c.logged), logged);
        EXPECT_EQ(Definition().itemCount, 0);
        EXPECT_TRUE(PageItems().empty());
        EXPECT_EQ(Combo(0), nullptr);

        // The user is told, and Write ESC stays off: a click sends nothing.
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")),
                  QStringList{QStringLiteral("The device's parameters do not match this program. Please upgrade the program.")});
        TfrmInterface& w = Window();
        w.show();
        EXPECT_FALSE(w.btnUpdate->isEnabled());
        const QByteArray before = sim::DeviceImage();
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        EXPECT_EQ(sim::DeviceImage(), before);
    }
}

// The ranges a definition may give a page's track bar, up to the most
// positions it accepts: each bar reaches both ends and stands at every value
// of its steps where that value belongs.
TEST(PageTrackBars, EveryStepOfAnAcceptedRangeHasItsPosition)
{
    const struct {
        double minimum;
        double maximum;
        double step;
    } ranges[] = {
        {0, 255, 1},
        {1, 10, 0.5},
        {0, 25.5, 0.1},
        {10, 30, 10},
        {0, 214.7483647, 0.0000001},   // 2^31 - 1 steps, the most a definition may give
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.maximum);
        TTrackBar bar;
        bar.SetRange(r.minimum, r.maximum, r.step);
        const double steps = std::round((r.maximum - r.minimum) / r.step);
        EXPECT_EQ(bar.maximum(), static_cast<int>(steps));
        for (const double n : {0.0, 1.0, std::floor(steps / 3), steps - 1, steps}) {
            const double v = r.minimum + n * r.step;
            bar.SetValue(v);
            EXPECT_EQ(bar.value(), static_cast<int>(n)) << v;
            EXPECT_NEAR(bar.Value(), v, r.step / 1000) << v;
        }
    }
}

} // namespace
