#include "PresetManagerGui.h"
#include "../core/PluginProcessor.h"
#include "../core/PresetFiles.h"
#include "../core/SharedSettings.h"
#include "MissingFileWarning.h"

namespace
{
    // The list's order: "Default" first, the others by name.
    juce::StringArray listedPresets (const juce::String& folder)
    {
        return PresetFiles::sortByName (PresetFiles::moveDefaultFirst (PresetFiles::findPresetFiles (folder, {})));
    }

    // A chosen file keeps its folder and name and always gets the preset extension.
    juce::File withPresetExtension (const juce::File& chosen)
    {
        auto fileName = chosen.getFileName();

        if (fileName.endsWith (presetExtension))
            return chosen;

        if (fileName.endsWithIgnoreCase (presetExtension))
            fileName = fileName.dropLastCharacters (presetExtensionLength);

        return chosen.getSiblingFile (fileName + presetExtension);
    }
}

PresetManagerGui::PresetManagerGui (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      processor (&processorToUse)
{
    presetFolder = juce::File (PresetFiles::getPresetFolder());

    const std::pair<juce::ToggleButton*, LAFs::ButtonLAF*> buttons[] = {
        { &saveButton, &saveLook }, { &saveAsButton, &saveAsLook },
        { &previousButton, &previousLook }, { &nextButton, &nextLook }
    };

    for (auto& [button, look] : buttons)
    {
        look->momentaryDelay = 100;
        setupButton (*button, *look);
    }

    presetBox.onChange = [this] { attachReselection(); };
    presetBox.setLookAndFeel (&comboLook);
    presetBox.addListener (this);
    presetBox.getLookAndFeel().setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff008000));
    presetBox.getLookAndFeel().setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff000000));
    presetBox.setTextWhenNothingSelected ("\t  Default");
    presetBox.setJustificationType (juce::Justification::left);
    addAndMakeVisible (presetBox);

    refreshPresetList();
    statesSeen = processor->statesLoaded.load();

    startTimer (redDotTimer, 500);
    startTimer (processorTimerStart, 1000);
}

PresetManagerGui::~PresetManagerGui()
{
    // The popup and the alert draw with this module's code and looks.
    presetBox.hidePopup();
    presetBox.setLookAndFeel (nullptr);
    processor->stopPresetModifiedTimer();

    for (auto* window : { saveAlert.getComponent(), missingFileWarning.getComponent() })
        delete window;
}

void PresetManagerGui::setupButton (juce::ToggleButton& button, LAFs::ButtonLAF& look)
{
    button.setLookAndFeel (&look);
    addAndMakeVisible (button);
    button.addListener (this);
}

//==============================================================================
void PresetManagerGui::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    setScaledButtonBounds (0.0f, 56.0f, saveButton, saveLook);
    setScaledButtonBounds (62.0f, 22.0f, previousButton, previousLook);

    const auto boxWidth = (int) (w * 110.0f / layoutWidth);
    const auto boxHeight = (int) (h * 19.0f / layoutHeight);
    presetBox.setBounds ((int) (w * 0.5f) - boxWidth / 2, (int) (h * 0.5f) - boxHeight / 2, boxWidth, boxHeight);

    setScaledButtonBounds ((float) (int) (designWidth - 83.0f), 22.0f, nextButton, nextLook);
    setScaledButtonBounds ((float) (int) (designWidth - 56.0f), 56.0f, saveAsButton, saveAsLook);
}

void PresetManagerGui::setScaledButtonBounds (float x, float width, juce::Button& button, LAFs::ButtonLAF& look)
{
    const auto w = (float) getWidth(), h = (float) getHeight();

    button.setBounds ((int) (x * 0.5f * w / layoutWidth), 0,
                      (int) (width * 0.5f * w / layoutWidth), (int) (h * 19.0f / layoutHeight));
    look.setSizes ((float) button.getWidth(), (float) button.getHeight());
}

void PresetManagerGui::paintOverChildren (juce::Graphics& g)
{
    if ((bool) processor->getTreeValue (redDotStateKey, extraTag))
    {
        const auto diameter = (float) getWidth() / 50.0f;
        g.setColour (juce::Colour (0xffff0000));
        g.fillEllipse (0.0f, 0.0f, diameter, diameter);
    }
}

void PresetManagerGui::timerCallback (int timerID)
{
    if (timerID == redDotTimer)
    {
        repaint (0, 0, (int) ((float) saveAsButton.getWidth() * 0.25f), (int) ((float) saveAsButton.getHeight() / 3.0f));
        catchUpWithLoadedState();
    }
    else if (timerID == processorTimerStart)
    {
        stopTimer (processorTimerStart);
        processor->startPresetModifiedTimer();
    }
}

void PresetManagerGui::storeRedDotState()
{
    processor->setTreeValue (0, redDotStateKey, extraTag);
    processor->presetModified.store (0);
}

//==============================================================================
void PresetManagerGui::refreshPresetList()
{
    repaint();

    const auto paths = PresetFiles::syncPresetNames (PresetFiles::renumberPresets (listedPresets (processor->presetFolder)));

    // Filling the list only shows the stored preset: it tells no one, so that
    // nothing is loaded or stored but what the user chooses. A host may make
    // the window before it restores a project, and a change notice still on
    // its way would then store this index over the restored one.
    presetBox.clear (juce::dontSendNotification);
    addPresetItems (paths);
    presetPaths = paths;

    const auto index = (int) processor->getTreeValue (presetIndexKey, extraTag);
    const auto listed = juce::isPositiveAndBelow (index, presetPaths.size());

    presetBox.setText (listed ? PresetFiles::presetNameOf (presetPaths[index]) : juce::String(), juce::dontSendNotification);
    presetBox.setSelectedId (listed && presetBox.indexOfItemId (index + 1) >= 0 ? index + 1 : 0, juce::dontSendNotification);
    attachReselection();
}

void PresetManagerGui::addPresetItems (const juce::StringArray& paths)
{
    for (int i = 0; i < paths.size(); ++i)
        if (const auto name = PresetFiles::presetNameOf (paths[i]); name.isNotEmpty())
            presetBox.addItem (name, i + 1);
}

void PresetManagerGui::attachReselection()
{
    // Choosing the selected preset again in the list sends no change; its item's
    // action loads it once more. The popup runs actions later, so they hold a
    // safe pointer to the bar.
    const auto selected = presetBox.getSelectedId();
    const juce::Component::SafePointer<PresetManagerGui> bar (this);

    for (juce::PopupMenu::MenuItemIterator items (*presetBox.getRootMenu(), false); items.next();)
    {
        auto& item = items.getItem();

        if (item.itemID != 0 && item.itemID == selected)
            item.action = [bar] { if (bar != nullptr) bar->comboBoxChanged (&bar->presetBox); };
        else
            item.action = nullptr;
    }
}

//==============================================================================
void PresetManagerGui::comboBoxChanged (juce::ComboBox*)
{
    if (showingLoadedPreset)
        return;

    // The item with id i + 1 shows entry i of the list as it was built.
    const auto index = presetBox.getSelectedId() - 1;

    if (juce::isPositiveAndBelow (index, presetPaths.size()))
        loadPreset (index);

    repaint();
}

void PresetManagerGui::loadPreset (int index)
{
    juce::MemoryBlock data;
    const juce::File file (presetPaths[index]);

    if (! PresetFiles::readPresetData (file, data))
    {
        if (! file.existsAsFile())
            presetFileMissing (comboLook.listShown != 0);

        return;
    }

    processor->setTreeValue (index, presetIndexKey, extraTag);

    if (comboLook.listShown != 0)
    {
        // The audio path runs bypassed until preparation re-applies the loaded bypass value.
        processor->parameterMirror.bypass.store (1.0f);
        processor->setTreeValue (0, versionKey, extraTag);
        processor->setStateInformation (data.getData(), (int) data.getSize());
        statesSeen = processor->statesLoaded.load();
        storeRedDotState();
        refreshRequested = 1;
        processor->prepareToPlay (processor->preparedSampleRate, processor->preparedBlockSize);
    }

    // The box shows the name that the state now holds. A file that is not a
    // state leaves the previous name, whose item must not load from disk over
    // the unsaved settings: so the box changes without telling anyone, and
    // only the re-selection action follows it.
    const auto name = readPresetName();

    if (! name.equalsIgnoreCase ("false"))
    {
        presetBox.setText (name, juce::dontSendNotification);
        attachReselection();
    }
}

void PresetManagerGui::presetFileMissing (bool tellUser)
{
    // Deleted since the list was built. Nothing is loaded or written; what the
    // user asked for is told why, the list drops the file, and the box goes
    // back to the preset whose settings are loaded, so that Save does not
    // re-create the file.
    if (tellUser)
        showMissingFileWarning (missingFileWarning);

    relistPresets();
    showLoadedPresetName();
}

bool PresetManagerGui::catchUpWithLoadedState()
{
    // A state that came from elsewhere (the host, the A/B switch) names its
    // own preset; the box follows it, so that it never shows, and Save never
    // writes, another preset than the one whose settings are loaded.
    // While the list is open its items keep their ids; the box catches up once it has closed.
    const auto loaded = processor->statesLoaded.load();

    if (loaded == statesSeen || presetBox.isPopupActive())
        return false;

    statesSeen = loaded;
    relistPresets();
    showLoadedPresetName();
    return true;
}

void PresetManagerGui::relistPresets()
{
    const auto paths = listedPresets (processor->presetFolder);

    if (paths == presetPaths)
        return;

    presetBox.clear (juce::dontSendNotification);
    addPresetItems (paths);
    presetPaths = paths;
}

void PresetManagerGui::showLoadedPresetName()
{
    // The listed preset of that name is selected; a name without a file is
    // shown with nothing selected, and a state without a name shows nothing.
    const auto name = readPresetName();
    const auto named = name != "Empty" && ! name.equalsIgnoreCase ("false");

    // Sent at once, and passed over, so that a change still on its way (from
    // the previous and next buttons) arrives now and loads nothing either.
    const juce::ScopedValueSetter<bool> showing (showingLoadedPreset, true);
    presetBox.setText (named ? name : juce::String(), juce::sendNotificationSync);
    attachReselection();
}

//==============================================================================
void PresetManagerGui::buttonClicked (juce::Button* button)
{
    // The box first catches up with a state loaded since the last tick; Save
    // then writes only when the box still names what the user saw it name.
    const auto shown = presetBox.getText();

    if (catchUpWithLoadedState() && button == &saveButton && presetBox.getText() != shown)
    {
        repaint();
        return;
    }

    if (button == &saveButton)
    {
        saveSelectedPreset();
    }
    else if (button == &saveAsButton)
    {
        repaint();
        savePresetAs();
    }
    else if (button == &previousButton)
    {
        stepSelection (-1);
    }
    else if (button == &nextButton)
    {
        stepSelection (1);
    }
}

void PresetManagerGui::stepSelection (int step)
{
    const auto id = presetBox.getSelectedId();

    if (step < 0 ? id <= 1 : id >= presetBox.getNumItems())
        return;

    comboLook.listShown = 1;
    presetBox.setSelectedId (id + step, juce::sendNotificationAsync);
    comboBoxChanged (&presetBox);
}

void PresetManagerGui::saveSelectedPreset()
{
    const auto index = presetBox.getSelectedId() - 1;

    if (! juce::isPositiveAndBelow (index, presetPaths.size()))
    {
        // The box names a preset that has no file (renamed or deleted since
        // its settings were loaded): Save has nothing to overwrite, and says
        // so, as choosing a deleted preset does; Save As makes a new file.
        if (presetBox.getText().isNotEmpty())
            showMissingFileWarning (missingFileWarning);

        return;
    }

    const juce::File file (presetPaths[index]);

    // Deleted since the list was built: not written again under the old name.
    if (! file.existsAsFile())
    {
        presetFileMissing (true);
        return;
    }

    const auto name = presetBox.getItemText (presetBox.getSelectedItemIndex());

    if (writePresetFile (file, name))
        refreshRequested = 1;

    repaint();
}

bool PresetManagerGui::writePresetFile (const juce::File& file, const juce::String& name)
{
    juce::MemoryBlock blob;
    processor->getPresetState (name, blob);
    SharedSettings::keepThoseOfDefaultPreset (file, blob);

    if (! PresetFiles::replaceFileSafely (file, blob))
    {
        showSaveError();
        return false;
    }

    // The live state follows only once the file holds it.
    writePresetName (name);
    storeRedDotState();
    return true;
}

void PresetManagerGui::showSaveError()
{
    openAlert ("Error whilst saving", "Couldn't write to the specified file!", {}, nullptr);
}

void PresetManagerGui::openAlert (const juce::String& title, const juce::String& message,
                                  const juce::String& confirmText, std::function<void()> onConfirm)
{
    if (auto* previous = saveAlert.getComponent())
        delete previous;

    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::WarningIcon);

    if (confirmText.isEmpty())
    {
        alert->addButton ("OK", 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    }
    else
    {
        alert->addButton (confirmText, 1, juce::KeyPress (juce::KeyPress::returnKey));
        alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    alert->enterModalState (true, juce::ModalCallbackFunction::create ([onConfirm] (int result)
    {
        if (result == 1 && onConfirm != nullptr)
            onConfirm();
    }), true);

    saveAlert = alert;
}

juce::String PresetManagerGui::readPresetName()
{
    return processor->readPresetNameEntry();
}

void PresetManagerGui::writePresetName (const juce::String& name)
{
    processor->writePresetNameEntry (name);
}

//==============================================================================
void PresetManagerGui::savePresetAs()
{
    chooser = std::make_unique<juce::FileChooser> ("Save Current Preset", presetFolder, "*" + presetExtension);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& finished) { onSaveAsChosen (finished.getResult()); });

    // The framework's own dialog (where the system offers none) is the
    // modal window just opened.
    if (auto* dialog = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        dialog->setLookAndFeel (&dialogLook);
}

void PresetManagerGui::onSaveAsChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto file = withPresetExtension (chosen);
    const auto name = PresetFiles::presetNameOf (file.getFullPathName());

    // Names beginning with a dot are the folder's temporary files: never listed, and deleted when stale.
    if (name.isEmpty() || name.startsWithChar ('.'))
    {
        openAlert ("Error whilst saving",
                   "A preset's name cannot begin with \".\": the preset folder keeps its temporary files under such names.",
                   {}, nullptr);
        return;
    }

    // The dialog asked before it returned an existing file; a name that only
    // now gets the extension may still be that of an existing preset.
    if (file != chosen && file.existsAsFile())
    {
        const juce::Component::SafePointer<PresetManagerGui> bar (this);
        openAlert ("File already exists",
                   "There's already a file called: " + file.getFullPathName() + "\n\nAre you sure you want to overwrite it?",
                   "Overwrite", [bar, file, name] { if (bar != nullptr) bar->saveAs (file, name); });
        return;
    }

    saveAs (file, name);
}

void PresetManagerGui::saveAs (const juce::File& file, const juce::String& name)
{
    if (! writePresetFile (file, name))
        return;

    refreshPresetList();

    // Only the very file just written is taken up; a file elsewhere under a
    // listed preset's name is not that preset.
    for (int i = 0; i < presetPaths.size(); ++i)
    {
        if (juce::File (presetPaths[i]) != file)
            continue;

        juce::MemoryBlock data;

        if (PresetFiles::readPresetData (file, data))
            processor->setStateInformation (data.getData(), (int) data.getSize());

        statesSeen = processor->statesLoaded.load();

        processor->setTreeValue (i, presetIndexKey, extraTag);
        presetBox.setSelectedId (i + 1, juce::sendNotificationAsync);
        storeRedDotState();
        return;
    }

    // Written elsewhere: the settings stay as they are, and the box names
    // them as the state now does.
    showLoadedPresetName();
}
