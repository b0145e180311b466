/*
 * Turns a static text control into a clickable link by subclassing it. Attach installs
 * SubclassProcedure with the object's address as its data, then Initialize reads the text, font
 * and style once. MeasureLink turns these into the drawn label and linkRect, which Paint, InLink
 * and the tooltip all share. SubclassProcedure routes each message to HandleMessage and passes
 * unhandled ones to DefSubclassProc; on WM_NCDESTROY it clears window_ and toolTip so the
 * destructor leaves the gone window alone.
 */
#include "ui/HyperLink.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <vector>

#include "ui/FitText.h"
#include "ui/HandCursorShape.h"
#include "ui/LinkColors.h"
#include "ui/WindowModule.h"

namespace {

// The same id must be given to every RemoveWindowSubclass call, or the subclass stays installed.
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kToolId = 1;
// One line, as measured; an '&' in an address is a character, not the mark
// of a mnemonic.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX;

HCURSOR CreateHandCursor()
{
    const CursorMasks masks = HandCursorMasks();
    return CreateCursor(ModuleInstance(), kHandHotSpotX, kHandHotSpotY, kHandCursorSize,
                        kHandCursorSize, masks.andMask.data(), masks.xorMask.data());
}

}  // namespace

bool ShellOpen(const std::string& target)
{
    const HINSTANCE result =
        ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA returns a value above 32 on success; values of 32 or less are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

HyperLink::~HyperLink()
{
    // window_ is null once WM_NCDESTROY has removed the subclass, so removal happens only while
    // the window still exists.
    if (window_)
        RemoveWindowSubclass(window_, SubclassProcedure, kSubclassId);
    // linkFont is deleted only when Initialize created it; normalFont belongs to the parent or is
    // a stock object.
    if (ownsLinkFont && linkFont)
        DeleteObject(linkFont);
}

bool HyperLink::Attach(HWND control)
{
    // The object's address is the subclass data, so the object must stay where it is and outlive
    // the window or be destroyed first; copying is deleted for this reason.
    if (!SetWindowSubclass(control, SubclassProcedure, kSubclassId,
                           reinterpret_cast<DWORD_PTR>(this)))
        return false;
    window_ = control;
    Initialize();
    return true;
}

void HyperLink::Initialize()
{
    // Clicks reach a static only with SS_NOTIFY; the window is neither
    // moved nor redrawn for it.
    SetWindowLongPtrA(window_, GWL_STYLE, GetWindowLongPtrA(window_, GWL_STYLE) | SS_NOTIFY);

    handCursor.Reset(CreateHandCursor());

    // The parent's font is used, with SYSTEM_FONT when it has none. If GetObjectA fails, linkFont
    // stays null and text is drawn in normalFont without an underline.
    normalFont = reinterpret_cast<HFONT>(SendMessageA(GetParent(window_), WM_GETFONT, 0, 0));
    if (!normalFont)
        normalFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    LOGFONTA font = {};
    if (GetObjectA(normalFont, sizeof(font), &font) != 0) {
        font.lfUnderline = 1;
        linkFont = CreateFontIndirectA(&font);
        ownsLinkFont = linkFont != nullptr;
    }

    // A child of the link, so it goes away with the dialog's windows.
    toolTip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, 0, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, ModuleInstance(),
                              nullptr);

    // The whole text is what opens and what the tooltip shows; the label
    // is what fits the control.
    const int length = GetWindowTextLengthA(window_);
    // The extra element holds the terminating null. With empty text, target is empty and the hand
    // cursor is never shown.
    std::vector<char> text(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowTextA(window_, text.data(), length + 1);
    target = text.data();

    // This must run before the tool is added, because the tool's rect is copied from linkRect.
    MeasureLink();

    if (toolTip) {
        SendMessageA(toolTip, TTM_ACTIVATE, TRUE, 0);
        TOOLINFOA tool = {};
        tool.cbSize = TTTOOLINFOA_V2_SIZE;
        tool.uFlags = 0;
        tool.hwnd = window_;
        tool.uId = kToolId;
        tool.rect = linkRect;
        tool.hinst = ModuleInstance();
        // The tooltip keeps this pointer into target, so target must not change while the tool
        // exists.
        tool.lpszText = const_cast<char*>(target.c_str());
        SendMessageA(toolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }

    ReadLinkColors(linkColor, visitedColor);
}

UINT HyperLink::AlignmentFlag() const
{
    const LONG_PTR style = GetWindowLongPtrA(window_, GWL_STYLE);
    // SS_CENTER and SS_RIGHT are values of the style's type field.
    const LONG_PTR type = style & SS_TYPEMASK;
    // The type field is an enumeration, not a set of bits, so it is masked and compared. For
    // example, SS_RIGHT | SS_NOTIFY masks to SS_RIGHT and gives DT_RIGHT.
    if (type == SS_CENTER)
        return DT_CENTER;
    if (type == SS_RIGHT)
        return DT_RIGHT;
    return 0;
}

void HyperLink::MeasureLink()
{
    WindowDc dc(window_);
    RECT client = {};
    GetClientRect(window_, &client);
    label = target;
    linkRect = client;
    // Without a DC, the label is the whole target and the link area is the whole client rectangle.
    if (!dc)
        return;
    SIZE size = {};
    {
        SelectionGuard font(dc.Get(), linkFont ? linkFont : normalFont);
        // One line: an address wrapped at some character that the font
        // happens to break at shows only its first piece, so it ends in an
        // ellipsis instead when it is too wide.
        const auto width = [&dc](const std::string& text) {
            SIZE extent = {};
            GetTextExtentPoint32A(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
            return static_cast<long>(extent.cx);
        };
        // client.left is 0, so client.right is the available width.
        label = FitWithEllipsis(target, client.right, width);
        GetTextExtentPoint32A(dc.Get(), label.c_str(), static_cast<int>(label.size()), &size);
    }
    linkRect = {0, 0, size.cx, size.cy};
    const UINT alignment = AlignmentFlag();
    // Example: with a client 200 wide and a label 120 wide, centring shifts by 40 (link at
    // 40..160) and right alignment shifts by 80 (link at 80..200).
    LONG shift = 0;
    if (alignment == DT_CENTER)
        shift = (client.right - linkRect.right) / 2;
    else if (alignment == DT_RIGHT)
        shift = client.right - linkRect.right;
    OffsetRect(&linkRect, shift, 0);
    // The link (hit area, tooltip area, focus rectangle) is what shows: a
    // control lower than a line shows only its top.
    IntersectRect(&linkRect, &linkRect, &client);
}

bool HyperLink::InLink(POINT point) const
{
    return PtInRect(&linkRect, point) != FALSE;
}

void HyperLink::Paint(HDC given)
{
    PAINTSTRUCT paint = {};
    // WM_PRINTCLIENT passes its DC in wParam; WM_PAINT passes none, so BeginPaint supplies one.
    HDC dc = given ? given : BeginPaint(window_, &paint);

    RECT client = {};
    GetClientRect(window_, &client);
    // The parent chooses the background brush, as it does for its other statics. Without a brush
    // nothing is filled, because WM_ERASEBKGND erases nothing.
    const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
        GetParent(window_), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
        reinterpret_cast<LPARAM>(window_)));
    if (brush)
        FillRect(dc, &client, brush);

    SetBkMode(dc, TRANSPARENT);
    COLORREF color = visited ? visitedColor : linkColor;
    // A disabled control is drawn grey whether or not the link was visited.
    if (!IsWindowEnabled(window_))
        color = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF previousColor = SetTextColor(dc, color);
    {
        SelectionGuard font(dc, linkFont ? linkFont : normalFont);
        RECT rect = linkRect;
        DrawTextA(dc, Text().c_str(), -1, &rect, kTextFormat | AlignmentFlag());
        if (GetFocus() == window_)
            DrawFocusRect(dc, &linkRect);
    }
    // The colour is restored because the DC may be the caller's.
    SetTextColor(dc, previousColor);

    if (!given)
        EndPaint(window_, &paint);
}

void HyperLink::OpenTarget()
{
    // If there is no opener or opening fails, the link is not marked visited and is not redrawn.
    if (!opener_ || !opener_(target))
        return;
    visited = true;
    InvalidateRect(window_, nullptr, TRUE);
}

void HyperLink::RelayToToolTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG relayed = {};
    relayed.hwnd = window_;
    relayed.message = message;
    relayed.wParam = wParam;
    relayed.lParam = lParam;
    SendMessageA(toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

LRESULT HyperLink::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled)
{
    // Mouse messages are relayed before the switch, so the tooltip sees them even when they are
    // handled below.
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL && toolTip)
        RelayToToolTip(message, wParam, lParam);

    // Cases that break out of the switch fall through to handled = false and reach the default
    // procedure.
    handled = true;
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // the background is filled while painting
    case WM_PAINT:
    case WM_PRINTCLIENT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window_, nullptr, TRUE);  // shows or hides the focus rectangle
        return 0;
    case WM_MOUSEMOVE: {
        const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (!target.empty() && InLink(point)) {
            SetCursor(handCursor.Get());
            return 0;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Capturing the mouse delivers the button-up even outside the control; the target opens
        // only if the button is released over the link, so dragging away cancels the click.
        if (InLink(point)) {
            SetFocus(window_);
            SetCapture(window_);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (GetCapture() == window_) {
            ReleaseCapture();
            if (InLink(point))
                OpenTarget();
        }
        return 0;
    }
    case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            OpenTarget();
        return 0;
    case WM_GETDLGCODE:
        // Typed characters reach WM_CHAR so that Space can open the link.
        return DLGC_WANTCHARS;
    case WM_SETCURSOR: {
        POINT point = {};
        GetCursorPos(&point);
        ScreenToClient(window_, &point);
        // Returning 1 stops the default procedure from replacing the hand cursor with the arrow.
        if (!target.empty() && InLink(point))
            return 1;  // keeps the hand cursor that WM_MOUSEMOVE set
        break;
    }
    case WM_ENABLE:
        InvalidateRect(window_, nullptr, TRUE);
        UpdateWindow(window_);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(normalFont);
    case WM_SETFONT:
        // Only normalFont changes; linkFont, label and linkRect stay as they were measured, and
        // drawing keeps using linkFont whenever it exists.
        normalFont = reinterpret_cast<HFONT>(wParam);
        if (lParam) {
            InvalidateRect(window_, nullptr, TRUE);
            UpdateWindow(window_);
        }
        return 0;
    case WM_UPDATEUISTATE:
        return 0;
    default:
        break;
    }
    handled = false;
    return 0;
}

LRESULT CALLBACK HyperLink::SubclassProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR id, DWORD_PTR data)
{
    // data is the HyperLink address that Attach passed to SetWindowSubclass.
    auto* link = reinterpret_cast<HyperLink*>(data);
    if (message == WM_NCDESTROY) {
        // The window goes; the object stays for the dialog's results.
        RemoveWindowSubclass(window, SubclassProcedure, id);
        // The tooltip is a child of this window and is destroyed with it, so both handles are
        // cleared.
        link->window_ = nullptr;
        link->toolTip = nullptr;
        return DefSubclassProc(window, message, wParam, lParam);
    }
    bool handled = false;
    const LRESULT result = link->HandleMessage(message, wParam, lParam, handled);
    return handled ? result : DefSubclassProc(window, message, wParam, lParam);
}
