/*
 * Walks an operator through an order code one piece at a time, using a single edit box whose
 * meaning depends on m_step. Keys come through PreTranslateMessage to packageKey or freeKey, where
 * Tab, the dot, the slash or a Ctrl letter applies the typed piece with ApplyInput, moves m_step
 * and calls refresh. ApplyInput gathers the pieces in m_packageCode and m_options, which together
 * form the order code. Typing alone changes neither; it runs UpdatePrompt, which rebuilds the
 * prompt, key help and preview. Key handlers call UpdateData(true) before using m_input, because
 * the field holds the typed text only after that.
 */
#include "orders/ordercodedlg.h"

#include "controls/options/options.h"
#include "orders/customerdlg.h"
#include "model/orders/preordercodes.h"
#include "platform/ui/window/keys.h"
#include "platform/text/wconv.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

constexpr int kPackageCodeStep = 1;
constexpr int kPackageCopiesStep = 2;
constexpr int kPackItemStep = 3; // package mode's portrait pack item
constexpr int kLayoutStep = 4;
constexpr int kItemStep = 5;
constexpr int kPoseStep = 6;
constexpr int kViewStep = 7;
constexpr int kCopiesStep = 8;
constexpr int kCompositeStep = 9;
constexpr int kCompositeVersionStep = 10;
constexpr int kGroupStep = 11;
constexpr int kGroupVersionStep = 12;
constexpr int kBoldWeight = QFont::Bold;

// Indexed by m_step - 1, so the entries must stay in the order of the step constants, one for
// each.
const char *const kPrompts[] = {
    "Set package code",       "Set package copies",    "Set portrait pack item", "Set portrait pack layout",
    "Set portrait pack item", "Set portrait pose",     "Set portrait view",      "Set copies",
    "Set composite subtype",  "Set composite version", "Set group subtype",      "Set group version",
};

// What applying a step appends before its input (steps 3 to 7 and 9 to 12).
const char16_t *stepPrefix(int step)
{
    // In free mode, layout 3, an empty item and pose 5 give "/P3", "%" and "%5", together
    // "/P3%%5". In package mode the item opens the pack itself, so item 12 gives "/P%12".
    switch (step) {
    case kPackItemStep:
        return u"/P%";
    case kLayoutStep:
        return u"/P";
    case kCompositeStep:
        return u"/C";
    case kGroupStep:
        return u"/G";
    default:
        return u"%";
    }
}

// ".n" when the input's leading number is above 1, else nothing.
CString copiesSuffix(const CString &input)
{
    // _wtoi gives 0 for empty or non-numeric text, so "", "0" and "1" add nothing, while "3" gives
    // ".3".
    const int copies = _wtoi(input.GetString());
    return copies > 1 ? CString(u".") + CString(QString::number(copies)) : CString();
}

// Relies on the pack steps being numbered without a gap from kPackItemStep to kViewStep.
bool inPack(int step)
{
    return step >= kPackItemStep && step <= kViewStep;
}

} // namespace

const ui::DialogTemplate &COrderCodeDlg::Template()
{
    using K = ui::ControlKind;
    const CString none;
    // Static because the constructor hands its address to the base class, so it has to outlive the
    // call.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Order"),
        160,
        186,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_PROMPT, K::Static, none, 7, 7, 146, 8, SS_LEFT},
            {IDC_INPUT, K::Edit, none, 7, 18, 146, 12, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
            {IDC_PACKAGE, K::Static, none, 7, 35, 146, 9, SS_CENTER | SS_NOPREFIX},
            {0xFFFF, K::Static, CString("then press"), 7, 48, 146, 8, SS_CENTER},
            {IDC_HELP, K::Static, none, 7, 60, 146, 90, SS_CENTER | SS_NOPREFIX},
            {0xFFFF, K::Static, CString("Ctrl+Plus for customer details"), 7, 154, 146, 8, SS_CENTER},
            {IDC_PREVIEW, K::Static, none, 7, 168, 146, 10, SS_CENTER | SS_NOPREFIX},
        }};
    return tpl;
}

COrderCodeDlg::COrderCodeDlg(bool packageMode, bool startWithPackageCode, const COffer &offer, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_packageMode(packageMode), m_startWithPackageCode(startWithPackageCode),
      m_offer(offer)
{
    // Runs on a change of the edit's text, so help and package name follow what is typed before
    // any key applies it.
    OnEnChange(IDC_INPUT, [this] { UpdatePrompt(); });
}

COrderCodeDlg::COrderCodeDlg(const COffer &offer, QWidget *parent) : COrderCodeDlg(true, true, offer, parent) {}

COrderCodeDlg::COrderCodeDlg(bool startWithPackageCode, QWidget *parent)
    : COrderCodeDlg(false, startWithPackageCode, COffer(), parent)
{
}

void COrderCodeDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Text(dx, IDC_PROMPT, m_prompt);
    ui::DDX_Text(dx, IDC_INPUT, m_input);
    ui::DDX_Text(dx, IDC_HELP, m_help);
    ui::DDX_Text(dx, IDC_PREVIEW, m_preview);
    ui::DDX_Text(dx, IDC_PACKAGE, m_packageName);
}

bool COrderCodeDlg::OnInitDialog()
{
    // The step has to be set before UpdatePrompt, which picks the prompt and the help lines by it.
    m_step = m_startWithPackageCode ? kPackageCodeStep : kLayoutStep;
    ui::Dialog::OnInitDialog();
    UpdatePrompt();
    if (QWidget *package = GetDlgItem(IDC_PACKAGE)) {
        m_boldFont = package->font();
        m_boldFont.setWeight(kBoldWeight);
        package->setFont(m_boldFont);
    }
    if (QWidget *input = GetDlgItem(IDC_INPUT))
        input->setFocus();
    // By the Windows dialog convention, false keeps the focus that was just given to the input.
    return false;
}

bool COrderCodeDlg::acceptable() const
{
    // Only a package code can be refused; at the other steps the input passes, empty or not.
    if (m_step != kPackageCodeStep)
        return true;
    if (m_input.IsEmpty())
        return false;
    // An empty code has failed by now, even with CheckPreOrders off, whereas ApplyInput takes an
    // empty code when that option is off.
    return !::GetOptions().CheckPreOrders || m_offer.FindPackage(m_input);
}

bool COrderCodeDlg::ApplyInput(bool force)
{
    switch (m_step) {
    case kPackageCodeStep:
        if (::GetOptions().CheckPreOrders && (m_input.IsEmpty() || !m_offer.FindPackage(m_input)))
            return false;
        // Replaces the earlier code together with any copies suffix, whereas the other steps
        // append.
        m_packageCode = m_input;
        return true;
    case kPackageCopiesStep:
        // Copies belong to whatever was written last: code "A12" with input 3 becomes "A12.3".
        m_packageCode += copiesSuffix(m_input);
        return true;
    case kCopiesStep:
        m_options += copiesSuffix(m_input);
        return true;
    default:
        break;
    }
    // In free mode an empty composite or group input still counts: "/C" alone adds a composite
    // without a subtype. In package mode the same empty input adds nothing unless forced.
    const bool always = m_step >= kCompositeStep && !m_packageMode;
    if (always || force || !m_input.IsEmpty())
        m_options += CString(stepPrefix(m_step)) + m_input;
    return true;
}

void COrderCodeDlg::advance(int step, bool force)
{
    // The result is not looked at here, as onJump has already tested the input with acceptable in
    // package mode. ApplyInput must run before the step changes, because it chooses the prefix by
    // m_step.
    ApplyInput(force);
    m_input.Empty();
    m_step = step;
}

COrderCodeDlg::TabMove COrderCodeDlg::tabMove() const
{
    // An item's view or version step ends the item: back to the package code (package mode) or the
    // item's copies (free mode).
    const TabMove itemDone = m_packageMode ? TabMove{kPackageCodeStep, true} : TabMove{kCopiesStep, false};
    // In package mode Tab leads from the package code through item, pose and view back to the
    // package code. In free mode it goes from the package code through layout, item, pose, view
    // and copies to the next layout.
    switch (m_step) {
    case kPackageCodeStep:
        // In package mode an empty code stays put without a beep, and an unknown one beeps while
        // CheckPreOrders is on.
        return m_packageMode ? TabMove{kPackItemStep, true, true, true} : TabMove{kLayoutStep, false};
    case kPackageCopiesStep:
        return m_packageMode ? TabMove{kPackItemStep, true, true} : TabMove{};
    case kCopiesStep:
        return m_packageMode ? TabMove{} : TabMove{kLayoutStep, false};
    case kLayoutStep:
        // A pack cannot go on without a layout, so Tab on an empty layout keeps the step.
        return m_packageMode ? TabMove{} : TabMove{kItemStep, false, false, true};
    case kPackItemStep:
        return m_packageMode ? TabMove{kPoseStep, true} : TabMove{};
    case kItemStep:
        // Forced, so a skipped item still leaves its "%" and the pose after it keeps its place in
        // the code.
        return {kPoseStep, true};
    case kPoseStep:
        return {kViewStep, true};
    case kCompositeStep:
        return {kCompositeVersionStep, true};
    case kGroupStep:
        return {kGroupVersionStep, true};
    case kViewStep:
    case kCompositeVersionStep:
    case kGroupVersionStep:
        return itemDone;
    default:
        return {};
    }
}

bool COrderCodeDlg::onTab()
{
    UpdateData(true);
    const TabMove move = tabMove();
    // Tab is reported as taken even where it leads nowhere, so it does not go on to the base
    // class.
    if (move.step == 0)
        return true;
    if (!move.needsInput || !m_input.IsEmpty()) {
        // ApplyInput has to come first: it stores the input under the old step, and a refusal must
        // leave both input and step as they were.
        if (!ApplyInput(move.force) && move.refusable) {
            ui::MessageBeep(MB_OK);
            return true;
        }
        m_input.Empty();
        m_step = move.step;
    }
    refresh();
    return true;
}

bool COrderCodeDlg::onJump(UINT vk)
{
    UpdateData(true);
    const int target = vk == 'P' ? kLayoutStep : vk == 'C' ? kCompositeStep : kGroupStep;
    // A composite or group counts as current at its subtype and its version step, which is target
    // + 1. A layout counts only while empty: with 3 typed, Ctrl+P applies "/P3" and starts another
    // pack.
    const bool there =
        vk == 'P' ? m_step == kLayoutStep && m_input.IsEmpty() : m_step == target || m_step == target + 1;
    if (there || (m_packageMode && !acceptable()))
        return false;
    advance(target, false);
    refresh();
    return true;
}

bool COrderCodeDlg::swallowed(const QString &text) const
{
    // The percent sign separates the parts of the code and is added by ApplyInput, so a typed one
    // would shift the parts after it.
    if (text == QStringLiteral("%"))
        return true;
    // Backspace and similar keys carry no printable text and so still reach the edit. The dot is
    // handled by the callers before they come here.
    return m_step == kCopiesStep && !text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit();
}

void COrderCodeDlg::refresh()
{
    // The fields go out first because UpdatePrompt reads the controls back; the other way round,
    // the old text would overwrite the new m_input.
    UpdateData(false);
    UpdatePrompt();
    if (auto *input = qobject_cast<QLineEdit *>(GetDlgItem(IDC_INPUT))) {
        // With everything selected, the next digit typed replaces a preset such as "1".
        input->selectAll();
        input->setFocus();
    }
}

bool COrderCodeDlg::PreTranslateMessage(const ui::Msg &msg)
{
    if (msg.message != WM_KEYDOWN || !msg.event)
        return ui::Dialog::PreTranslateMessage(msg);
    const auto *key = static_cast<const QKeyEvent *>(msg.event);
    const UINT vk = UINT(msg.wParam);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    // Without the keypad test, the plus of the numeric keypad could open the customer dialog too.
    if (ctrl && vk == VK_OEM_PLUS && !(key->modifiers() & Qt::KeypadModifier)) {
        UpdateData(true);
        editCustomer();
        return true;
    }
    // A key that is not taken goes on to the base class, which is how ordinary typing, Enter and
    // Esc get through.
    const bool taken = m_packageMode ? packageKey(vk, ctrl, key->text()) : freeKey(vk, ctrl, key->text());
    return taken || ui::Dialog::PreTranslateMessage(msg);
}

bool COrderCodeDlg::packageKey(UINT vk, bool ctrl, const QString &text)
{
    if (vk == VK_TAB && !ctrl)
        return onTab();
    if (ctrl && (vk == 'C' || vk == 'G'))
        return onJump(vk);
    // Other Ctrl combinations stay with the base class; the text tests below are for plain typing.
    if (ctrl)
        return false;
    // Matched by its text, not its key code, so it does not matter which key produces the dot.
    if (text == QStringLiteral(".")) {
        UpdateData(true);
        if (acceptable()) {
            // The dot works from any step with an acceptable input. The count typed next goes to
            // m_packageCode, even when a pose or view was just applied to m_options.
            ApplyInput(false);
            // Left unchanged, "1" adds no suffix when it is applied.
            m_input = CString(u"1");
            m_step = kPackageCopiesStep;
        }
        refresh();
        return true;
    }
    return swallowed(text);
}

bool COrderCodeDlg::freeKey(UINT vk, bool ctrl, const QString &text)
{
    if (vk == VK_TAB && !ctrl)
        return onTab();
    if (ctrl && (vk == 'P' || vk == 'C' || vk == 'G'))
        return onJump(vk);
    if (ctrl)
        return false;
    if (vk == VK_OEM_2 || vk == VK_DIVIDE) {
        UpdateData(true);
        // The pending piece is stored under its own step before the dialog goes back to the
        // package code.
        ApplyInput(false);
        // Step 1 replaces the whole package code, so the current one is offered for editing
        // instead of an empty box.
        m_input = m_packageCode;
        m_step = kPackageCodeStep;
        refresh();
        return true;
    }
    if (text == QStringLiteral(".")) {
        UpdateData(true);
        // Outside the copies step a dot needs an input to apply; on an empty one it just
        // refreshes. At the copies step it applies the count and goes on to a layout.
        if (m_step == kCopiesStep || !m_input.IsEmpty()) {
            ApplyInput(false);
            m_input = CString(u"1");
            m_step = m_step == kCopiesStep ? kLayoutStep : kCopiesStep;
        }
        refresh();
        return true;
    }
    return swallowed(text);
}

void COrderCodeDlg::editCustomer()
{
    CCustomerDlg dialog(m_customer, this);
    // Cancelling leaves m_customer as it was.
    if (dialog.exec() == QDialog::Accepted)
        m_customer = dialog.GetCustomer();
}

void COrderCodeDlg::OnOK()
{
    UpdateData(true);
    // Still stores the last piece typed, so Enter needs no Tab before it; just a refused package
    // code keeps the dialog open.
    if (ApplyInput(false))
        EndDialog(IDOK);
    else
        ui::MessageBeep(MB_OK);
}

void COrderCodeDlg::UpdatePrompt()
{
    UpdateData(true);
    m_prompt = CString(kPrompts[m_step - 1]);
    m_help.Empty();
    auto line = [this](const char *text) { m_help += CString(text) + CString(u"\n"); };
    if (m_packageMode) {
        const bool ok = acceptable();
        if (m_step == kPackageCodeStep) {
            // Looked up at each change, so the name appears as soon as the typed code matches a
            // package of the offer and goes when it no longer does.
            const COfferPackage *package = m_offer.FindPackage(m_input);
            m_packageName = package ? package->Name : CString();
        } else {
            m_packageName.Empty();
        }
        if (ok && m_step != kPackageCopiesStep)
            line("dot to set copies");
        if (ok && (m_step == kPackageCodeStep || m_step == kPackageCopiesStep))
            line("Tab to set item");
        if (ok && (m_step == kPackItemStep || m_step == kItemStep))
            line("Tab to set pose");
        if (ok && m_step == kPoseStep)
            line("Tab to set view");
        if (ok && m_step != kCompositeStep && m_step != kCompositeVersionStep)
            line("Ctrl+C to set composite options");
        if (m_step == kCompositeStep)
            line("Tab to set composite version");
        if (m_step == kGroupStep)
            line("Tab to set group version");
        else if (ok && m_step != kGroupVersionStep)
            line("Ctrl+G to set group options");
        if (ok)
            line("Enter to accept");
    } else {
        if (m_step == kLayoutStep && !m_input.IsEmpty())
            line("Tab to set pack item");
        if (m_step == kItemStep)
            line("Tab to set pose");
        if (m_step == kPoseStep)
            line("Tab to set view");
        if (m_step == kCompositeStep)
            line("Tab to set composite version");
        if (m_step == kGroupStep)
            line("Tab to set group version");
        if (m_step != kCopiesStep)
            line("dot to set copies");
        if (!inPack(m_step))
            line(m_step == kCopiesStep        ? "Ctrl+P to add another portrait pack"
                 : m_step == kPackageCodeStep ? "Tab to add portrait pack"
                                              : "Ctrl+P to add portrait pack");
        if (m_step != kCompositeStep && m_step != kCompositeVersionStep)
            line("Ctrl+C to add composite");
        if (m_step != kGroupStep && m_step != kGroupVersionStep)
            line("Ctrl+G to add group");
        if (m_step != kPackageCodeStep && m_packageCode.IsEmpty())
            line("/ to set package code");
        // Offered once there is something to take: a package code, options, or a pending input
        // other than a layout.
        if (!m_packageCode.IsEmpty() || !m_options.IsEmpty() || (m_step != kLayoutStep && !m_input.IsEmpty()))
            line("Enter to accept");
    }
    m_help += CString(u"Esc to cancel");
    m_preview = preview();
    // The input is left out, because writing to it while its own change is being handled would
    // disturb the operator's typing.
    for (const auto &[id, text] : {std::pair<UINT, const CString *>{IDC_PROMPT, &m_prompt},
                                   {IDC_HELP, &m_help},
                                   {IDC_PREVIEW, &m_preview},
                                   {IDC_PACKAGE, &m_packageName}})
        SetDlgItemText(id, *text);
}

CString COrderCodeDlg::preview() const
{
    // Shows the applied pieces; the input still being typed is not part of it. A code that does
    // not parse gives an empty preview.
    PreOrderItemList entries;
    if (!ParsePreOrderCodes(entries, m_packageCode + m_options, false))
        return CString();
    CString text;
    for (const PreOrderItem &entry : entries) {
        if (!text.IsEmpty())
            text += u" / ";
        if (!entry.PackageCode.IsEmpty()) {
            // Package "A12" with 3 copies reads "[A12].3", and a single copy is not written out.
            text += CString(u"[") + entry.PackageCode + CString(u"]");
            if (entry.Copies != 1)
                text += CString(u".") + CString(QString::number(entry.Copies));
            text += u" ";
        }
        bool first = true;
        for (const PreOrderSelection &selection : entry.Selections) {
            if (!first)
                text += u" ";
            first = false;
            CString item;
            if (selection.Type == PreOrderSelection::Portrait)
                item = CString(u"pp(") + selection.Key + CString(u")");
            else
                item = CString(selection.Type == PreOrderSelection::Composite ? u"cmp" : u"grp") +
                       (selection.Key.IsEmpty() ? CString() : CString(u"(") + selection.Key + CString(u")"));
            // Shows the separators inside a key as middle dots, which keeps its parts apart
            // without the code's own notation.
            item.Replace(u'%', u'\u00B7');
            text += item;
            if (selection.Copies != 1)
                text += CString(u".") + CString(QString::number(selection.Copies));
        }
    }
    return text;
}
