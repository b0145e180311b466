#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "LinkColorsTest.h"
#include "launcher/Messages.h"
#include "launcher/win/WinPlatform.h"
#include "resource.h"
#include "ui/FitText.h"
#include "ui/HyperLink.h"
#include "ui/JreNotFoundDialog.h"

// The link on the real dialog. Opening is recorded instead of handed to the
// shell, so nothing is started; the recorder's answer decides whether the
// open counts as a success.

namespace {

const char* const kCaption = "JRE Not Found";
// The launcher's own download page, as the dialog gets it without a
// configured one.
const char* const kTarget = Messages::kJreDownloadAddress;

std::vector<std::string> opened;
bool openSucceeds = true;

bool RecordOpen(const std::string& target)
{
    opened.push_back(target);
    return openSucceeds;
}

bool NoPick(HWND, std::string&)
{
    return false;
}

class HyperLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        opened.clear();
        openSucceeds = true;
    }

    // Shows the dialog and runs drive(link) on the second thread, attached to
    // the dialog thread's input state so that focus, capture and cursor read
    // there are the dialog's.
    void WithLink(const std::function<void(HWND dialog, HWND link)>& drive)
    {
        JreNotFoundDialog dialog("message", kTarget, platform, NoPick, RecordOpen);
        const DWORD dialogThread = GetCurrentThreadId();
        bool found = false;
        RunModal(
            kCaption, [&] { return dialog.ShowModal(nullptr); },
            [&](HWND window) {
                AttachThreadInput(GetCurrentThreadId(), dialogThread, TRUE);
                drive(window, GetDlgItem(window, IDC_DOWNLOAD_LINK));
                AttachThreadInput(GetCurrentThreadId(), dialogThread, FALSE);
            },
            &found);
        EXPECT_TRUE(found);
    }

    WinPlatform platform{GetModuleHandleA(nullptr)};
};

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// A point on the text (it starts at the top left of the control).
constexpr int kInX = 3, kInY = 3;

// The link's tooltip: a popup, owned by the dialog (the link, its parent,
// is a child window).
HWND LinkToolTip(HWND dialog, HWND link)
{
    HWND tip = nullptr;
    for (HWND w = FindWindowExA(nullptr, nullptr, TOOLTIPS_CLASSA, nullptr); w;
         w = FindWindowExA(nullptr, w, TOOLTIPS_CLASSA, nullptr))
        if (GetWindow(w, GW_OWNER) == dialog || GetWindow(w, GW_OWNER) == link)
            tip = w;
    return tip;
}

// The smallest rectangle that holds every pixel for which inside() holds;
// empty when there is none.
template <typename Inside>
RECT Bounds(int width, int height, Inside inside)
{
    RECT bounds = {width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(y * width + x)) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    return bounds;
}

TEST_F(HyperLinkTest, PressAndReleaseOnTheTextOpensAndTurnsVisited)
{
    WithLink([](HWND, HWND link) {
        int w = 0, h = 0;
        const auto before = PrintClient(link, w, h);
        EXPECT_GT(CountColor(before, RGB(0, 0, 255)), 0);
        EXPECT_EQ(CountColor(before, RGB(128, 0, 128)), 0);

        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, At(kInX, kInY));
        EXPECT_EQ(GetCapture(), link);
        EXPECT_EQ(GetFocus(), link);
        SendMessageA(link, WM_LBUTTONUP, 0, At(kInX, kInY));
        EXPECT_EQ(GetCapture(), nullptr);
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], kTarget);

        const auto after = PrintClient(link, w, h);
        EXPECT_GT(CountColor(after, RGB(128, 0, 128)), 0);
        EXPECT_EQ(CountColor(after, RGB(0, 0, 255)), 0);
    });
}

TEST_F(HyperLinkTest, ReleaseOutsideOrPressOutsideOpensNothing)
{
    WithLink([](HWND, HWND link) {
        RECT client = {};
        GetClientRect(link, &client);
        // Away from the control, and just below it, where the address's
        // wrapped lines that the control does not show would lie.
        const POINT releases[] = {{-20, 200}, {kInX, client.bottom + 2}};
        for (const POINT release : releases) {
            SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, At(kInX, kInY));
            SendMessageA(link, WM_LBUTTONUP, 0, At(release.x, release.y));
            EXPECT_EQ(GetCapture(), nullptr);
        }

        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, At(-20, 200));
        EXPECT_EQ(GetCapture(), nullptr);
        SendMessageA(link, WM_LBUTTONUP, 0, At(kInX, kInY));
        EXPECT_TRUE(opened.empty());
    });
}

TEST_F(HyperLinkTest, FailedOpenLeavesTheLinkUnvisited)
{
    openSucceeds = false;
    WithLink([](HWND, HWND link) {
        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, At(kInX, kInY));
        SendMessageA(link, WM_LBUTTONUP, 0, At(kInX, kInY));
        EXPECT_EQ(opened.size(), 1u);
        int w = 0, h = 0;
        const auto pixels = PrintClient(link, w, h);
        EXPECT_GT(CountColor(pixels, RGB(0, 0, 255)), 0);
        EXPECT_EQ(CountColor(pixels, RGB(128, 0, 128)), 0);
    });
}

TEST_F(HyperLinkTest, EnterAndSpaceOpenOtherCharactersAreSwallowed)
{
    WithLink([](HWND, HWND link) {
        EXPECT_EQ(SendMessageA(link, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);
        SendMessageA(link, WM_CHAR, 'a', 0);
        EXPECT_TRUE(opened.empty());
        SendMessageA(link, WM_CHAR, VK_SPACE, 0);
        SendMessageA(link, WM_CHAR, VK_RETURN, 0);
        EXPECT_EQ(opened.size(), 2u);
    });
}

TEST_F(HyperLinkTest, HandCursorOnlyOverTheText)
{
    WithLink([](HWND, HWND link) {
        const HCURSOR arrow = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        SetCursor(arrow);
        SendMessageA(link, WM_MOUSEMOVE, 0, At(-20, 200));
        EXPECT_EQ(GetCursor(), arrow);
        EXPECT_EQ(SendMessageA(link, WM_MOUSEMOVE, 0, At(kInX, kInY)), 0);
        const HCURSOR hand = GetCursor();
        ASSERT_NE(hand, arrow);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(hand, &info));
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, 5u);
        EXPECT_EQ(info.yHotspot, 0u);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    });
}

TEST_F(HyperLinkTest, ToolTipCoversTheTextOnly)
{
    WithLink([](HWND dialog, HWND link) {
        const HWND tip = LinkToolTip(dialog, link);
        ASSERT_NE(tip, nullptr);

        char text[256] = {};
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.lpszText = text;
        ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool)));
        EXPECT_EQ(tool.hwnd, link);
        EXPECT_STREQ(text, kTarget);

        RECT client = {};
        GetClientRect(link, &client);
        // The text's rectangle starts at the top left and is one line high,
        // not the control's whole area.
        EXPECT_EQ(tool.rect.left, 0);
        EXPECT_EQ(tool.rect.top, 0);
        EXPECT_GT(tool.rect.bottom, 0);
        EXPECT_GT(tool.rect.right, 0);

        TTHITTESTINFOA hit = {};
        hit.hwnd = link;
        hit.pt = {kInX, kInY};
        hit.ti.cbSize = TTTOOLINFOA_V2_SIZE;
        EXPECT_TRUE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)));
        hit.pt = {tool.rect.right + 1, tool.rect.bottom + 1};
        EXPECT_FALSE(SendMessageA(tip, TTM_HITTESTA, 0, reinterpret_cast<LPARAM>(&hit)));
    });
}

// Where the link must be, worked out from the font the control is drawn
// with (an underlined copy has the same widths): its text on one line from
// the top left, ending in "..." when the control is narrower than the whole
// text, cut to the control. shown is the text that fits.
RECT ExpectedLink(HWND link, HFONT font, const std::string& text, std::string& shown)
{
    RECT client = {};
    GetClientRect(link, &client);
    const HDC dc = GetDC(link);
    const HGDIOBJ previous = SelectObject(dc, font);
    const auto width = [dc](const std::string& t) {
        SIZE size = {};
        GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return static_cast<long>(size.cx);
    };
    shown = FitWithEllipsis(text, client.right, width);
    SIZE size = {};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(link, dc);
    return {0, 0, std::min(size.cx, client.right), std::min(size.cy, client.bottom)};
}

// The link's tool in its tooltip: its rectangle and text.
TOOLINFOA LinkTool(HWND tip, char (&text)[1024])
{
    TOOLINFOA tool = {};
    tool.cbSize = TTTOOLINFOA_V2_SIZE;
    tool.lpszText = text;
    SendMessageA(tip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&tool));
    return tool;
}

// The link's rectangle is the text as drawn: the underline spans it, so the
// link-coloured pixels reach from its left to its right edge and lie inside.
void ExpectDrawnAcross(HWND link, const RECT& area)
{
    int w = 0, h = 0;
    const auto pixels = PrintClient(link, w, h);
    const RECT text = Bounds(w, h, [&](int i) { return pixels[i] == RGB(0, 0, 255); });
    EXPECT_EQ(text.left, area.left);
    EXPECT_EQ(text.right, area.right);
    EXPECT_GE(text.top, area.top);
    EXPECT_LE(text.bottom, area.bottom);
}

// Run at 96 and at 144 DPI (ui_win_tests_144dpi). The address is drawn on
// one line, shortened with "..." where the control is narrower; the link's
// rectangle is that text as the control's font draws it, whatever the font
// is and wherever it would have wrapped the address. The focus rectangle
// outlines it. The launcher's own address fits the control whole at 96 DPI.
TEST_F(HyperLinkTest, LinkRectangleIsTheTextAsShown)
{
    WithLink([](HWND dialog, HWND link) {
        const HWND tip = LinkToolTip(dialog, link);
        ASSERT_NE(tip, nullptr);
        char text[1024] = {};
        const RECT area = LinkTool(tip, text).rect;
        EXPECT_STREQ(text, kTarget);

        const auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
        std::string shown;
        const RECT expected = ExpectedLink(link, font, kTarget, shown);
        EXPECT_TRUE(EqualRect(&area, &expected))
            << "link " << area.left << "," << area.top << "," << area.right << "," << area.bottom
            << ", expected " << expected.right << "x" << expected.bottom << " for \"" << shown
            << "\"";
        ExpectDrawnAcross(link, area);
        const char* dpi = std::getenv("LAUNCHER_EXPECT_DPI");
        if (!dpi || std::atoi(dpi) == 96) {
            EXPECT_EQ(shown, kTarget) << "the address does not fit the control";
        }

        int w = 0, h = 0;
        const auto plain = PrintClient(link, w, h);
        SetFocus(link);
        ASSERT_EQ(GetFocus(), link);
        const auto focused = PrintClient(link, w, h);
        // The focus rectangle is dotted: its outermost dots may sit one
        // pixel in from the corners.
        const RECT outline = Bounds(w, h, [&](int i) { return plain[i] != focused[i]; });
        EXPECT_NEAR(outline.left, area.left, 1);
        EXPECT_NEAR(outline.top, area.top, 1);
        EXPECT_NEAR(outline.right, area.right, 1);
        EXPECT_NEAR(outline.bottom, area.bottom, 1);
    });
}

// The same with fonts and sizes set on purpose, so that the result cannot
// hang on the fonts that happen to be installed: a control one line high
// (as the dialog's) under a parent that reports the font. An address after
// a blank would wrap there, and only the words before the blank would show.
TEST_F(HyperLinkTest, OneLineInAnyFontAndSize)
{
    struct Text {
        const char* text;
        int width;  // of the control, in pixels
    };
    const Text texts[] = {
        {"https://adoptium.net", 400},
        {"Get Java: https://www.java.com/en/download/manual.jsp", 150},
        {"https://example.com/java?os=windows&arch=x86", 120},
    };
    const char* const faces[] = {"MS Shell Dlg", "Times New Roman", "Courier New"};
    const int heights[] = {9, 13, 17, 24};
    for (const char* face : faces) {
        for (const int height : heights) {
            const HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                           DEFAULT_CHARSET, 0, 0, 0, 0, face);
            ASSERT_NE(font, nullptr);
            for (const Text& t : texts) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(height) + "px: " + t.text);
                // The parent is a static too: it reports the font it is given.
                const HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 600, 100,
                                                    nullptr, nullptr, GetModuleHandleA(nullptr),
                                                    nullptr);
                ASSERT_NE(parent, nullptr);
                SendMessageA(parent, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
                TEXTMETRICA metrics = {};
                {
                    const HDC dc = GetDC(parent);
                    const HGDIOBJ previous = SelectObject(dc, font);
                    GetTextMetricsA(dc, &metrics);
                    SelectObject(dc, previous);
                    ReleaseDC(parent, dc);
                }
                const HWND control = CreateWindowExA(
                    0, "Static", t.text, WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, t.width,
                    metrics.tmHeight, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
                ASSERT_NE(control, nullptr);
                {
                    HyperLink link(RecordOpen);
                    ASSERT_TRUE(link.Attach(control));
                    const HWND tip = LinkToolTip(parent, control);
                    ASSERT_NE(tip, nullptr);
                    char text[1024] = {};
                    const RECT area = LinkTool(tip, text).rect;
                    EXPECT_STREQ(text, t.text);
                    std::string shown;
                    const RECT expected = ExpectedLink(control, font, t.text, shown);
                    EXPECT_TRUE(EqualRect(&area, &expected))
                        << "link right " << area.right << ", expected " << expected.right
                        << " for \"" << shown << "\"";
                    ExpectDrawnAcross(control, area);
                    // The shortened text opens the whole address.
                    SendMessageA(control, WM_CHAR, VK_SPACE, 0);
                    ASSERT_EQ(opened.size(), 1u);
                    EXPECT_EQ(opened[0], t.text);
                    opened.clear();
                    DestroyWindow(parent);
                }
            }
            DeleteObject(font);
        }
    }
}

TEST_F(HyperLinkTest, DisabledLinkIsGrey)
{
    WithLink([](HWND, HWND link) {
        SendMessageA(link, WM_LBUTTONDOWN, MK_LBUTTON, At(kInX, kInY));
        SendMessageA(link, WM_LBUTTONUP, 0, At(kInX, kInY));  // visited
        EnableWindow(link, FALSE);
        int w = 0, h = 0;
        const auto pixels = PrintClient(link, w, h);
        EXPECT_GT(CountColor(pixels, GetSysColor(COLOR_GRAYTEXT)), 0);
        EXPECT_EQ(CountColor(pixels, RGB(128, 0, 128)), 0);
        EXPECT_EQ(CountColor(pixels, RGB(0, 0, 255)), 0);
        EnableWindow(link, TRUE);
    });
}

TEST_F(HyperLinkTest, ColoursComeFromTheUsersSettings)
{
    AnchorColorValues values;
    values.SetText("Anchor Color", "0,160,0");
    values.SetText("Anchor Color Visited", "200,0,0");
    WithLink([](HWND, HWND link) {
        int w = 0, h = 0;
        EXPECT_GT(CountColor(PrintClient(link, w, h), RGB(0, 160, 0)), 0);
        SendMessageA(link, WM_CHAR, VK_SPACE, 0);
        const auto pixels = PrintClient(link, w, h);
        EXPECT_GT(CountColor(pixels, RGB(200, 0, 0)), 0);
        EXPECT_EQ(CountColor(pixels, RGB(0, 160, 0)), 0);
    });
}

TEST_F(HyperLinkTest, ANewDialogStartsUnvisited)
{
    WithLink([](HWND, HWND link) { SendMessageA(link, WM_CHAR, VK_SPACE, 0); });
    WithLink([](HWND, HWND link) {
        int w = 0, h = 0;
        const auto pixels = PrintClient(link, w, h);
        EXPECT_GT(CountColor(pixels, RGB(0, 0, 255)), 0);
        EXPECT_EQ(CountColor(pixels, RGB(128, 0, 128)), 0);
    });
}

}  // namespace
