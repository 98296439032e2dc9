/*
 * Builds the missing-file warning as a centred label inside a framework dialog window, replacing
 * any earlier warning.
 */
#include "MissingFileWarning.h"

void showMissingFileWarning (juce::Component::SafePointer<juce::Component>& dialog)
{
    // The safe pointer is null once an earlier dialog has closed itself, so a warning is never
    // deleted twice.
    if (auto* previous = dialog.getComponent())
        delete previous;

    auto message = std::make_unique<juce::Label>();
    message->setText ("File does not exist!", juce::dontSendNotification);
    message->setJustificationType (juce::Justification::centred);
    message->setColour (juce::Label::textColourId, juce::Colour (0xfff5f5f5));
    message->setSize (300, 200);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = "WARNING";
    options.dialogBackgroundColour = juce::Colour (0xff555555);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    options.componentToCentreAround = nullptr;
    // The dialog window takes ownership of the label.
    options.content.setOwned (message.release());

    // launchAsync returns the window at once, and the pointer follows it until it is gone.
    dialog = options.launchAsync();
}
