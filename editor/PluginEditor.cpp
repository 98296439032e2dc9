#include "PluginEditor.h"
#include "DesignSize.h"
#include "../core/PluginProcessor.h"
#include "../core/PresetFiles.h"
#include "MissingFileWarning.h"
#include "../platform/Processes.h"

#include <BinaryData.h>

#include <sys/stat.h>

namespace
{
    const float designRatio = (float) DesignSize::width / (float) DesignSize::height;

    // Fills the window around the panel when the host gives it another shape.
    const juce::Colour marginColour { 0xff202226 };

    // A stored size is accepted when its ratio is within 5 % of the design
    // ratio. One too large for the screen shrinks by one factor, so that the
    // window keeps its shape; it is then held within the resize limits before
    // it becomes a whole number of pixels.
    juce::Point<int> restoredSize (const juce::var& storedWidth, const juce::var& storedHeight, juce::Point<int> maximum)
    {
        const auto w = (float) (double) storedWidth;
        const auto h = (float) (double) storedHeight;

        if (! (w > 0.0f && h > 0.0f))
            return { DesignSize::width, DesignSize::height };

        const auto ratio = w / h;

        if (! (ratio > designRatio * 0.95f && ratio < designRatio * 1.05f))
            return { DesignSize::width, DesignSize::height };

        auto width = (double) w, height = (double) h;
        const auto maxWidth = (double) maximum.x, maxHeight = (double) maximum.y;

        if (width > maxWidth || height > maxHeight)
        {
            // The side that overshoots more sets the factor and lands on its maximum exactly.
            if (width * maxHeight > height * maxWidth)
            {
                height = height * maxWidth / width;
                width = maxWidth;
            }
            else
            {
                width = width * maxHeight / height;
                height = maxHeight;
            }
        }

        return { (int) juce::jlimit ((double) DesignSize::width, maxWidth, width),
                 (int) juce::jlimit ((double) DesignSize::height, maxHeight, height) };
    }

    // The largest window: 90 % of the area that all displays offer, never
    // below the design size.
    juce::Point<int> maximumSize()
    {
        const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        return { juce::jmax (DesignSize::width, (int) ((float) area.getWidth() * 0.9f)),
                 juce::jmax (DesignSize::height, (int) ((float) area.getHeight() * 0.9f)) };
    }

    // Offers no component to hand the keyboard focus to, when a click lands
    // on something that does not take it, the window becomes active or Tab is
    // pressed.
    struct NoFocusTraverser : juce::ComponentTraverser
    {
        juce::Component* getDefaultComponent (juce::Component*) override     { return nullptr; }
        juce::Component* getNextComponent (juce::Component*) override        { return nullptr; }
        juce::Component* getPreviousComponent (juce::Component*) override    { return nullptr; }
        std::vector<juce::Component*> getAllComponents (juce::Component*) override   { return {}; }
    };

    // No button, switch, knob or list box takes the keyboard focus: a key
    // pressed in the window would press whichever had it (Return on the save
    // button writes over the selected preset). Text being edited still takes it.
    void keepKeyboardFocusOffControls (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
                || dynamic_cast<juce::ComboBox*> (child) != nullptr)
                child->setWantsKeyboardFocus (false);

            keepKeyboardFocusOffControls (*child);
        }
    }

    bool isRegularFile (const juce::String& path)
    {
        struct stat info;
        return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }
}

PluginEditor::PluginEditor (PluginProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      panel (processorToUse),
      aboutBox (processorToUse),
      processor (&processorToUse)
{
    launchCommand = [] (const juce::StringArray& command) { Platform::startDetached (command); };

    auto typeface = juce::Typeface::createSystemTypefaceFor (BinaryData::Lato_Medium_ttf, (size_t) BinaryData::Lato_Medium_ttfSize);
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);

    initialiseUserGuidePaths();
    initialiseBackgroundAndSize();
    setupSettingsButton();

    addChildComponent (aboutBox);

    startTimer (0, 100);

    processor->setTreeValue (JucePlugin_VersionString, versionKey, extraTag);

    addMouseListener (this, true);

    // Nothing in the window is handed the keyboard focus; only a text box
    // being edited takes it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    keepKeyboardFocusOffControls (*this);
}

PluginEditor::~PluginEditor()
{
    settingsMenu.clear();
    juce::PopupMenu::dismissAllActiveMenus();

    // The dialog's code lives in this module, which the host may unload once
    // the window is gone.
    if (auto* dialog = warningDialog.getComponent())
        delete dialog;

    removeMouseListener (this);
    settingsButton.setLookAndFeel (nullptr);
}

//==============================================================================
void PluginEditor::initialiseUserGuidePaths()
{
    juce::String* const paths[] = { &userGuideEn, &userGuideDe, &userGuideJa };
    const char* const languages[] = { "EN", "DE", "JA" };

    const auto product = PresetFiles::getProductFolder();

    for (int i = 0; i < 3; ++i)
        *paths[i] = product == juce::File()
                      ? juce::String()
                      : product.getChildFile ("User Guides/" + productName + " User Guide-" + juce::String (languages[i]) + ".pdf")
                               .getFullPathName();
}

void PluginEditor::initialiseBackgroundAndSize()
{
    background = juce::ImageCache::getFromMemory (BinaryData::_Q735_background_png, BinaryData::_Q735_background_pngSize);

    const auto maximum = maximumSize();
    const auto size = restoredSize (processor->getTreeValue (widthKey, extraTag),
                                    processor->getTreeValue (heightKey, extraTag),
                                    maximum);

    setSize (size.x, size.y);
    setResizable (true, true);
    setResizeLimits (DesignSize::width, DesignSize::height, maximum.x, maximum.y);

    if (auto* sizeRule = getConstrainer())
        sizeRule->setFixedAspectRatio ((double) designRatio);

    addAndMakeVisible (panel);
}

void PluginEditor::setupSettingsButton()
{
    settingsButton.setToggleable (true);
    settingsButton.setLookAndFeel (&settingsButtonLook);
    settingsButton.addListener (this);
    addAndMakeVisible (settingsButton);
}

//==============================================================================
juce::Rectangle<int> PluginEditor::getPanelArea() const
{
    const auto w = getWidth(), h = getHeight();
    const auto ratio = (double) designRatio;

    // A size of the panel's shape up to rounding, as the resize constraint
    // gives it, is used whole.
    if (juce::roundToInt (h * ratio) == w || juce::roundToInt (w / ratio) == h)
        return getLocalBounds();

    if (w > h * ratio)
    {
        const auto panelWidth = juce::jmin (w, juce::roundToInt (h * ratio));
        return { (w - panelWidth) / 2, 0, panelWidth, h };
    }

    const auto panelHeight = juce::jmin (h, juce::roundToInt (w / ratio));
    return { 0, (h - panelHeight) / 2, w, panelHeight };
}

void PluginEditor::resized()
{
    // A host may set any size without asking first; everything is laid out
    // in the panel's area and the rest is margin.
    const auto area = getPanelArea();
    const auto fw = (float) area.getWidth(), fh = (float) area.getHeight();
    const auto x = area.getX(), y = area.getY();

    panel.setBounds (area);
    aboutBox.setBounds (x, y + (int) (fh * 0.25f), area.getWidth(), (int) (fh * 0.5f));
    settingsButton.setBounds (x + (int) (fw * 213.0f / 240.0f), y + (int) (fh * 2.5f / 689.0f),
                              (int) (fw * 23.0f / 240.0f), (int) (fh * 19.0f / 689.0f));
    settingsButtonLook.setSizes ((float) settingsButton.getWidth(), (float) settingsButton.getHeight(), 0.0f, 0.0f, 0.0f, 0.0f);
}

void PluginEditor::paint (juce::Graphics& g)
{
    if (aboutShown == 0)
    {
        const auto area = getPanelArea();

        if (area != getLocalBounds())
            g.fillAll (marginColour);

        g.drawImage (background, area.toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        if (aboutBackdrop.isValid())
            g.drawImage (aboutBackdrop, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

        g.setColour (aboutVeilColour);
        g.setOpacity (0.2f);
        g.fillAll();
    }

    // After the preset bar loaded or overwrote a preset, bring the panel's
    // derived controls and the stored settings up to date.
    if (panel.presetBar.refreshRequested != 0)
    {
        panel.syncSteppedFrequencies();
        panel.presetBar.refreshRequested = 0;
        panel.storeEditorSize();

        const auto peak = (int) processor->getTreeValue (ioMeterModeKey, extraTag) != 0;
        panel.meterModeInButton.setToggleState (peak, juce::sendNotification);
        panel.meterModeOutButton.setToggleState (peak, juce::sendNotification);

        panel.presetBar.storeRedDotState();
    }
}

std::unique_ptr<juce::ComponentTraverser> PluginEditor::createKeyboardFocusTraverser()
{
    return std::make_unique<NoFocusTraverser>();
}

int PluginEditor::getControlParameterIndex (juce::Component& component)
{
    if (auto* parameter = processor->parameterTree.getParameter (component.getName()))
        return parameter->getParameterIndex();

    return -1;
}

//==============================================================================
void PluginEditor::timerCallback (int timerID)
{
    if (timerID != 0 || aboutShown == aboutShownApplied)
        return;

    setAboutVisible (aboutShown != 0);
    aboutShownApplied = aboutShown;
    repaint();
}

void PluginEditor::setAboutVisible (bool shouldBeVisible)
{
    aboutBox.setVisible (shouldBeVisible);
    settingsButton.setVisible (! shouldBeVisible);
    panel.setVisible (! shouldBeVisible);
}

void PluginEditor::mouseDown (const juce::MouseEvent&)
{
    if (aboutShown != 0 && ! aboutBox.link.isMouseOver (false))
        aboutShown = 0;
}

void PluginEditor::openAboutBox()
{
    const auto bounds = getLocalBounds();
    const auto snapshot = createComponentSnapshot (bounds, true, 1.0f);

    aboutShown = 1;

    aboutBackdrop = snapshot.createCopy();
    juce::ImageConvolutionKernel kernel (7);
    kernel.createGaussianBlur (3.0f);
    kernel.applyToImage (aboutBackdrop, snapshot, bounds);
}

//==============================================================================
void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button != &settingsButton)
        return;

    rebuildSettingsMenu();

    // The editor may be gone when the menu reports back: the destructor
    // dismisses an open menu, and that result arrives later.
    settingsMenu.showMenuAsync (juce::PopupMenu::Options(),
                                [safeThis = juce::Component::SafePointer<PluginEditor> (this)] (int result)
                                {
                                    if (safeThis != nullptr)
                                        safeThis->handleSettingsMenuResult (result);
                                });
}

const juce::PopupMenu& PluginEditor::rebuildSettingsMenu()
{
    const auto labels = (int) processor->getDefaultPresetValue (labelModeKey, extraTag);
    const auto position = (int) processor->getDefaultPresetValue (kv_q735_hpfpos_btn, paramTag);

    settingsMenu.clear();
    settingsMenu.addItem (aboutItem, "About");

    juce::PopupMenu guides;
    guides.addItem (englishGuideItem, "English");
    guides.addItem (germanGuideItem, "German");
    guides.addItem (japaneseGuideItem, "Japanese");
    settingsMenu.addSubMenu ("User Guide", guides);

    settingsMenu.addItem (labelsItem, labels != 0 ? "Show Labels: ON" : "Show Labels: OFF", true, true);

    juce::PopupMenu highPass;

    if (position == 0 || position == 1)
    {
        highPass.addItem (preHammerItem, "Pre Hammer", true, position == 0);
        highPass.addItem (postHammerItem, "Post Hammer", true, position == 1);
    }

    settingsMenu.addSubMenu ("HPF", highPass);
    settingsMenu.addItem (defaultSizeItem, "Set Default Size");

    return settingsMenu;
}

void PluginEditor::handleSettingsMenuResult (int result)
{
    switch (result)
    {
        case aboutItem:
            processor->updateHostInfo();
            openAboutBox();
            break;

        case englishGuideItem:  openUserGuide (userGuideEn); break;
        case germanGuideItem:   openUserGuide (userGuideDe); break;
        case japaneseGuideItem: openUserGuide (userGuideJa); break;

        case defaultSizeItem:
            saveSizeAsDefault ((float) panel.getWidth(), (float) panel.getHeight());
            panel.storeEditorSize();
            break;

        case labelsItem:
        {
            const juce::var shown (! (bool) processor->getDefaultPresetValue (labelModeKey, extraTag));
            processor->setValueInAllPresets (shown, labelModeKey, extraTag);
            processor->setTreeValue (shown, labelModeKey, extraTag);
            panel.applyLabelSetting();
            break;
        }

        case postHammerItem:
        case preHammerItem:
        {
            const auto position = result == postHammerItem ? 1 : 0;
            processor->setValueInAllPresets (position, kv_q735_hpfpos_btn, paramTag);
            processor->setTreeValue (position, kv_q735_hpfpos_btn, paramTag);
            processor->parameterChanged (kv_q735_hpfpos_btn, (float) position);
            break;
        }

        default:
            break;
    }
}

//==============================================================================
void PluginEditor::openUserGuide (const juce::String& path)
{
    if (isRegularFile (path))
        launchCommand ({ "xdg-open", path });
    else
        showMissingFileWarning (warningDialog);
}

void PluginEditor::saveSizeAsDefault (float width, float height)
{
    // Only the file that the rest of the plug-in reads as "Default" is changed,
    // and only when it holds a state.
    const auto list = PresetFiles::moveDefaultFirst (PresetFiles::findPresetFiles (processor->presetFolder, {}));

    if (list.isEmpty() || ! PresetFiles::isDefaultPresetFile (list[0]))
        return;

    const juce::File file (list[0]);
    auto root = PresetFiles::readPreset (file);

    if (root == nullptr || ! PresetFiles::isOwnFormat (*root))
        return;

    bool hasExtra = false;

    for (auto* child : root->getChildIterator())
        hasExtra = hasExtra || child->getTagName().equalsIgnoreCase (extraTag);

    if (! hasExtra)
        root->createNewChildElement (extraTag);

    bool foundWidth = false, foundHeight = false;

    for (auto* child : root->getChildIterator())
    {
        if (! child->getTagName().equalsIgnoreCase (extraTag))
            continue;

        if (PresetFiles::firstAttributeIs (*child, widthKey))
        {
            child->setAttribute ("value", (double) width);
            foundWidth = true;
        }

        if (PresetFiles::firstAttributeIs (*child, heightKey))
        {
            child->setAttribute ("value", (double) height);
            foundHeight = true;
        }
    }

    // A preset without size entries gets them, holding the current size too:
    // the first use of the item stores what the user sees.
    const auto addEntry = [&root] (const juce::String& id, float value)
    {
        auto* entry = root->createNewChildElement (extraTag);
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", (double) value);
    };

    if (! foundWidth)
        addEntry (widthKey, width);

    if (! foundHeight)
        addEntry (heightKey, height);

    PresetFiles::writePresetBlob (*root, file);
}
