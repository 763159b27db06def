#pragma once

#include <QString>

#include <functional>

class QEvent;
class QWidget;

namespace brevlon {

// Opens the user guide at the section that belongs to a dialog. Combine it
// with a Qt dialog class (see WithContextHelp); a dialog names its help
// context by overriding _get_help_context_id().
class HelpButtonMixin {
  public:
    static constexpr const char* HELP_CONTEXT_ID = "";

    // Shows the guide for `section` (empty: its top) on behalf of `origin`.
    using ContextHelpHandler = std::function<void(QWidget* origin, const QString& section)>;

    virtual ~HelpButtonMixin() = default;

    virtual QString _get_help_context_id() const { return QString::fromLatin1(HELP_CONTEXT_ID); }
    // The guide section of a context id, or empty for the top of the guide.
    static QString _context_to_section(const QString& context_id);

    // Adds the title-bar help button; call after any other flag change.
    void _init_help_button();
    void _open_context_help();
    // Opens context help for QEvent::EnterWhatsThisMode; true when consumed.
    bool handle_help_event(QEvent* event);

    // Installed by the help browser once it exists; until then opening
    // context help only logs.
    static void set_context_help_handler(ContextHelpHandler handler);
    // Opens the guide at `section` for a "?" button inside `origin`.
    static void open_section(QWidget* origin, const QString& section);

  private:
    QWidget* help_widget();
};

} // namespace brevlon
