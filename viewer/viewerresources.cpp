/*
 * Registers the main window's menu and shortcut keys under one number, by which the frame looks
 * them up when it is created; registration therefore has to come first.
 */
#include "viewer/viewerresources.h"

#include "platform/ui/window/menus.h"

void RegisterViewerResources()
{
    using ui::Item;
    using ui::Popup;
    // An ampersand marks the access key, and the text after the tab is only a label: the key
    // itself works through the accelerator table below.
    ui::RegisterMenu(IDR_VIEWER_MAINFRAME,
                     {Popup(CString("&File"), {Item(ID_VIEWER_LOAD, CString("&Load...\tEnter")),
                                               Item(ID_VIEWER_SETUP, CString("&Setup...")),
                                               Item(ID_VIEWER_COLOR_MANAGEMENT, CString("&Color Management...")),
                                               ui::Separator(), Item(ID_VIEWER_APP_EXIT, CString("E&xit"))}),
                      Popup(CString("&Help"), {Item(ID_VIEWER_APP_ABOUT, CString("&About Pelmora ..."))})});
    // Windows' Enter key is both the main and the keypad key.
    ui::RegisterAccelerators(IDR_VIEWER_MAINFRAME, {{QKeySequence(Qt::Key_Return), ID_VIEWER_LOAD},
                                                    {QKeySequence(Qt::Key_Enter), ID_VIEWER_LOAD}});
}
