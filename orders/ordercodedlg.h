#pragma once
// COrderCodeDlg (dialog 737, "Order"): the keyboard dialog in which an operator types a pre-order's
// order code step by step. With an offer (package mode) a package code of the offer and its copies,
// then the package's portrait pack items, composites and groups; without one (free mode) portrait
// packs, composites and groups with an optional package code. Each step shows its prompt, the keys
// that lead on and a readable preview of the code so far. After OK the order code is the package
// code followed by the options; the customer texts edited with Ctrl+= come with it.
#include "model/orders/customer.h"
#include "model/orders/offer.h"
#include "platform/ui/dialogs/dialog.h"

#include <QFont>

class COrderCodeDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 737;
    static constexpr UINT IDC_PROMPT = 3620;
    static constexpr UINT IDC_INPUT = 3621;
    static constexpr UINT IDC_HELP = 3622;
    static constexpr UINT IDC_PREVIEW = 3623;
    static constexpr UINT IDC_PACKAGE = 3625;

    // Package mode over a copy of `offer`; the first step is the package code.
    explicit COrderCodeDlg(const COffer &offer, QWidget *parent = nullptr);
    // Free mode; the first step is the package code when `startWithPackageCode` is set, else the
    // portrait pack layout.
    explicit COrderCodeDlg(bool startWithPackageCode, QWidget *parent = nullptr);

    // The package-code part (empty, or a code with ".copies") and the options part of the result.
    const CString &GetPackageCode() const { return m_packageCode; }
    const CString &GetOptions() const { return m_options; }
    CString GetOrderCode() const { return m_packageCode + m_options; }
    const CCustomer &GetCustomer() const { return m_customer; }
    void SetCustomer(const CCustomer &customer) { m_customer = customer; }
    // The current step, 1 to 12.
    int GetStep() const { return m_step; }

    // Applies the input of the current step to the code; false only for a package code that
    // "CheckPreOrders" refuses (nothing changed then). `force` appends an empty input too.
    bool ApplyInput(bool force);
    // Rebuilds the prompt, the help lines, the package name and the preview from the input.
    void UpdatePrompt();

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    bool PreTranslateMessage(const ui::Msg &msg) override;
    // Enter: applies the input; ends with OK only when that succeeds, else beeps.
    void OnOK() override;

private:
    COrderCodeDlg(bool packageMode, bool startWithPackageCode, const COffer &offer, QWidget *parent);
    // Whether the key (from the edit's key event) was taken.
    bool packageKey(UINT vk, bool ctrl, const QString &text);
    bool freeKey(UINT vk, bool ctrl, const QString &text);
    // Step 1's input is a code the dialog may take.
    bool acceptable() const;
    void editCustomer();
    // Applies the input, empties it and moves to `step`.
    void advance(int step, bool force);
    // Where Tab leads from the current step: the next step (0: the step takes no Tab) and whether
    // an empty input is applied too; a refused input keeps the step, with a beep, where `refusable`;
    // an empty input stays where `needsInput`.
    struct TabMove {
        int step = 0;
        bool force = false;
        bool refusable = false;
        bool needsInput = false;
    };
    TabMove tabMove() const;
    // Tab in either mode: the move tabMove answers, then the controls refreshed. Always taken.
    bool onTab();
    // Ctrl+P (free mode), Ctrl+C or Ctrl+G: the first step of a portrait pack, a composite or a
    // group. Not taken where the dialog already is, nor in package mode while the input is no code
    // the dialog may take.
    bool onJump(UINT vk);
    // Keys the input never gets: "%", and at the copies step a printable one that is no digit.
    bool swallowed(const QString &text) const;
    // Controls from the fields, the prompt rebuilt, the whole input selected.
    void refresh();
    CString preview() const;

    bool m_packageMode;
    bool m_startWithPackageCode;
    COffer m_offer;
    int m_step = 1;
    CString m_prompt, m_input, m_help, m_preview, m_packageName;
    CString m_packageCode;
    CString m_options;
    CCustomer m_customer;
    QFont m_boldFont;
};
