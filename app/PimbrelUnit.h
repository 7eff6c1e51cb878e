// The monitor window: the corner-text line, the status line, the preview of the examined strip,
// and the timer whose every tick probes the CAD program's command line.
#pragma once

#include "widgets/Edit.h"
#include "widgets/Form.h"
#include "widgets/Image.h"
#include "widgets/Timer.h"

#include "scripting/LastLookMessage.h"
#include "app/LookRecord.h"
#include "app/RecordBytes.h"
#include "win32/DpiAwareness.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class TForm2 : public TForm
{
  public:
    TForm2();
    // A form of another caption, which no script takes for the running monitor's window.
    explicit TForm2(const wchar_t *caption);

    TImage Image1; // preview of the last captured strip
    TEdit Edit1;   // status line: "READY", "BUSY" or empty
    TTimer Timer1; // drives the probe
    TEdit Edit2;   // corner-text line: text of the window at the input window's top-left corner
    void Timer1Timer(TObject *Sender);
    void FormCreate(TObject *Sender);

    // The last finished look and its verdict, as kLastLookMessage answers them.
    pimbrel::LastLook LastLookAnswer() const;
    // The records of the last finished looks, oldest first, as kRecentLooksMessage serves them.
    std::vector<pimbrel::LookRecord> KeptRecords() const;

  protected:
    // The bitmap each tick captures into; tests make it fail to show how errors are handled.
    virtual std::unique_ptr<TBitmap> NewCaptureBitmap();
    // What the system says about display scaling: its DPI calls, and the primary display's mode
    // in physical pixels. Tests take the calls away and fake a scale, which Wine cannot show.
    virtual DpiCalls Dpi();
    virtual std::optional<SIZE> DisplayMode();
    LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    // What a look saw: its record, and what the controls show beyond it.
    struct Seen
    {
        pimbrel::LookRecord record;
        std::optional<std::wstring> cornerText; // whole, as the corner-text line shows it
        std::unique_ptr<TBitmap> strip;
    };
    // One look decides, then the three controls show what it decided.
    void Look(Seen &seen);
    void Show(const Seen &seen);
    // Whether the CAD program answered this look kLateAnswerMs later than the kept looks.
    bool AnsweredLate(const pimbrel::LookRecord &r) const;

    // The kept records as kRecentLooksMessage serves them, written into room made once, so that
    // serving them allocates nothing and so raises nothing into the window procedure.
    std::span<const unsigned char> ServedRecords();

    std::vector<pimbrel::LookRecord> recent_ =
        std::vector<pimbrel::LookRecord>(pimbrel::wire::kRecordsKept);
    size_t looksKept_ = 0; // how many looks were ever kept; recent_ is a ring over the last
    std::vector<unsigned char> served_ = std::vector<unsigned char>(pimbrel::wire::kMaxBytes);
    DesktopWatch desktop_;
    std::uint32_t lastLook_ = 0;
    pimbrel::Verdict lastVerdict_ = pimbrel::Verdict::None;
    bool lookUnderWay_ = false;
};

extern TForm2 *Form2;

// Shown in the corner-text line when the window there does not answer in time.
constexpr wchar_t kNoAnswerText[] = L"(Not Responding)";
