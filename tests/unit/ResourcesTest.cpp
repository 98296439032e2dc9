// The embedded artwork and fonts: every image of resources/images.manifest is
// compiled in, decodes to its listed size, colour type and frame layout; the
// filmstrip cutter; the image cache; the editor's typeface. One test also writes
// contact sheets of the strips into the build folder for a person to look at.
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"
#include "editor/Filmstrip.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace
{
    // One parsed manifest line, with fields in the order of its five columns: file name, width,
    // height, frame count and kind.
    struct ManifestEntry
    {
        juce::String file;
        int width = 0, height = 0, frames = 0;
        juce::String kind;   // "palette", "rgba" or "opaque"
    };

    juce::File resourcesFolder() { return juce::File (VELMORA_SOURCE_DIR).getChildFile ("resources"); }

    // Reads images.manifest line by line and yields one entry per line that has exactly five
    // fields. A line with any other field count is reported as a non-fatal gtest failure and
    // skipped, so the other lines are still checked. A non-numeric number field comes back as 0
    // from getIntValue; for frames, the later frames > 0 check catches it.
    std::vector<ManifestEntry> readManifest()
    {
        std::vector<ManifestEntry> entries;
        juce::StringArray lines;
        resourcesFolder().getChildFile ("images.manifest").readLines (lines);

        for (auto line : lines)
        {
            // Everything from the first # on is a comment, so a line holding only a comment
            // becomes empty and is skipped.
            line = line.upToFirstOccurrenceOf ("#", false, false).trim();

            if (line.isEmpty())
                continue;

            auto fields = juce::StringArray::fromTokens (line, " \t", "");
            // Removing empty tokens lets runs of spaces and tabs act as one separator between
            // columns.
            fields.removeEmptyStrings();

            if (fields.size() != 5)
            {
                ADD_FAILURE() << "malformed manifest line: " << line;
                continue;
            }

            entries.push_back ({ fields[0], fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue(), fields[4] });
        }

        return entries;
    }

    // File name to compiled array name: the dot of the extension becomes an underscore.
    juce::String arrayName (const juce::String& file)
    {
        // For example, "ICON_bypass.png" gives "ICON_bypass" + "_" + "png" = "ICON_bypass_png".
        // Only the last dot is replaced.
        return file.upToLastOccurrenceOf (".", false, false) + "_" + file.fromLastOccurrenceOf (".", false, false);
    }

    // The pointer and byte count of one compiled resource; data stays null when no array has the
    // derived name.
    struct Embedded
    {
        const char* data = nullptr;
        int size = 0;
    };

    Embedded embedded (const juce::String& file)
    {
        Embedded e;
        e.data = BinaryData::getNamedResource (arrayName (file).toRawUTF8(), e.size);
        return e;
    }

    // What the PNG file itself says, read from its chunks rather than from a decoder.
    struct PngHeader
    {
        bool valid = false;
        int width = 0, height = 0, bitDepth = 0, colourType = -1, interlace = -1;
        bool hasPalette = false, hasTransparency = false;
    };

    // PNG chunk fields and the TrueType version tag store integers with the most significant byte
    // first. For example, bytes 00 00 00 0D give 13. Each byte is widened to uint32_t before
    // shifting so that a top byte of 0x80 or more cannot go through a signed int.
    uint32_t bigEndian32 (const uint8_t* p)
    {
        return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
    }

    // Walks the chunks from byte 8. Each chunk is a 4-byte length, a 4-byte type, the body and a
    // 4-byte CRC, so the next chunk starts 12 + length bytes on. The first chunk must be a 13-byte
    // IHDR. PLTE and tRNS only set flags. valid becomes true only when IEND is reached inside the
    // buffer, so truncated data or a missing IEND leaves it false. CRCs are not checked.
    PngHeader readPngHeader (const void* data, size_t size)
    {
        static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
        PngHeader h;
        auto* bytes = static_cast<const uint8_t*> (data);

        // 33 is 8 signature bytes, 12 bytes of chunk framing and the 13-byte IHDR body: the least
        // that can hold the header read below.
        if (bytes == nullptr || size < 33 || memcmp (bytes, signature, 8) != 0)
            return h;

        for (size_t pos = 8; pos + 12 <= size;)
        {
            const auto length = (size_t) bigEndian32 (bytes + pos);
            const juce::String type (reinterpret_cast<const char*> (bytes + pos + 4), 4);

            // A length that runs past the buffer ends the walk with valid still false, before any
            // body byte is read.
            if (pos + 12 + length > size)
                return h;

            const auto* body = bytes + pos + 8;

            // Position 8, right after the signature, is the first chunk.
            if (pos == 8)
            {
                if (type != "IHDR" || length != 13)
                    return h;

                h.width = (int) bigEndian32 (body);
                h.height = (int) bigEndian32 (body + 4);
                // IHDR body layout: width at 0, height at 4, bit depth at 8, colour type at 9,
                // interlace method at 12.
                h.bitDepth = body[8];
                h.colourType = body[9];
                h.interlace = body[12];
            }
            else if (type == "PLTE")
                h.hasPalette = true;
            else if (type == "tRNS")
                h.hasTransparency = true;
            else if (type == "IEND")
            {
                h.valid = true;
                return h;
            }

            pos += 12 + length;
        }

        return h;
    }

    // Colours that tell the frames of a test strip apart.
    juce::Colour bandColour (int i) { return juce::Colour::fromHSV ((float) i / 8.0f, 0.8f, 0.9f, 1.0f); }

    // Fills a transparent image with horizontal bands of height / bands rows, band i in bandColour
    // (i). Rows left over by the division stay transparent. For example, 10 rows in 3 bands fill
    // rows 0 to 8 and leave row 9 clear.
    juce::Image bandedStrip (int width, int height, int bands)
    {
        juce::Image strip (juce::Image::ARGB, width, height, true);
        juce::Graphics g (strip);
        const auto bandHeight = height / bands;

        for (int i = 0; i < bands; ++i)
        {
            g.setColour (bandColour (i));
            g.fillRect (0, i * bandHeight, width, bandHeight);
        }

        return strip;
    }
}

// Checks three sets against each other: the manifest must list 55 images with no duplicates; the
// compiled resources must be exactly those images plus the three fonts; and the PNGs directly in
// resources, searched without recursion, must be exactly the listed images.
TEST (Resources, ManifestMatchesTheCompiledFiles)
{
    const auto entries = readManifest();
    ASSERT_EQ (entries.size(), 55u);

    std::set<juce::String> listed, compiled, onDisk;

    for (const auto& e : entries)
        EXPECT_TRUE (listed.insert (e.file).second) << "listed twice: " << e.file;

    // originalFilenames holds the file names as they were on disk, so these compare directly with
    // the manifest and folder names.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        compiled.insert (BinaryData::originalFilenames[i]);

    for (const auto& f : resourcesFolder().findChildFiles (juce::File::findFiles, false, "*.png"))
        onDisk.insert (f.getFileName());

    // every image is compiled in, and nothing but the listed images and the three fonts
    auto expected = listed;
    expected.insert ({ "Lato_Medium.ttf", "Lato_Regular.ttf", "Lato_SemiboldItalic.ttf" });
    EXPECT_EQ (compiled, expected);
    EXPECT_EQ (onDisk, listed);

    // array names follow the file names
    EXPECT_NE (BinaryData::ICON_bypass_png, nullptr);
    // Ties arrayName to real generated symbols, including a file name that begins with an
    // underscore and a font.
    EXPECT_EQ (embedded ("ICON_bypass.png").data, BinaryData::ICON_bypass_png);
    EXPECT_EQ (embedded ("_Q735_background.png").data, BinaryData::_Q735_background_png);
    EXPECT_EQ (embedded ("Lato_Medium.ttf").data, BinaryData::Lato_Medium_ttf);
}

// For each manifest entry, the compiled bytes must equal the committed file, and the PNG header
// must match the listed size with 8-bit depth and no interlacing. The kind picks the colour type:
// rgba is type 6 with no tRNS; palette is type 3 with PLTE and tRNS; opaque is type 3 with PLTE
// but no tRNS. The image is then decoded and cut into its listed frames.
TEST (Resources, EveryImageHasItsListedSizeFramesAndColourType)
{
    for (const auto& e : readManifest())
    {
        // The trace puts the file name on every failure in this iteration. An ASSERT failure still
        // ends the whole test, not just this entry.
        SCOPED_TRACE (e.file.toStdString());
        const auto bytes = embedded (e.file);
        ASSERT_NE (bytes.data, nullptr);

        // the compiled bytes are the committed file
        juce::MemoryBlock file;
        ASSERT_TRUE (resourcesFolder().getChildFile (e.file).loadFileAsData (file));
        EXPECT_TRUE (file.matches (bytes.data, (size_t) bytes.size));

        const auto header = readPngHeader (bytes.data, (size_t) bytes.size);
        ASSERT_TRUE (header.valid);
        EXPECT_EQ (header.width, e.width);
        EXPECT_EQ (header.height, e.height);
        EXPECT_EQ (header.bitDepth, 8);
        EXPECT_EQ (header.interlace, 0);

        if (e.kind == "rgba")
        {
            EXPECT_EQ (header.colourType, 6);
            EXPECT_FALSE (header.hasTransparency);
        }
        else
        {
            ASSERT_TRUE (e.kind == "palette" || e.kind == "opaque") << e.kind;
            EXPECT_EQ (header.colourType, 3);
            EXPECT_TRUE (header.hasPalette);
            EXPECT_EQ (header.hasTransparency, e.kind == "palette");
        }

        ASSERT_GT (e.frames, 0);
        // Frames are height / frames rows tall, so the division must be exact. For example, 600
        // rows in 10 frames gives 60-row frames; 601 rows would fail here.
        EXPECT_EQ (e.height % e.frames, 0) << "frames of unequal height";

        const auto image = loadEmbeddedImage (bytes.data, bytes.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        // A palette image with tRNS decodes with an alpha channel too; only the opaque kind comes
        // out without one.
        EXPECT_EQ (image.hasAlphaChannel(), e.kind != "opaque");

        const auto frames = cutFilmstrip (image, e.frames);
        ASSERT_EQ (frames.size(), e.frames);
        EXPECT_EQ (frames.getFirst().getBounds(), juce::Rectangle<int> (e.width, e.height / e.frames));
        EXPECT_EQ (frames.getLast().getBounds(), juce::Rectangle<int> (e.width, e.height / e.frames));
    }
}

// The background must be 480 by 1378 and fully opaque at its four corners and its centre (240,
// 689). The corner points use width - 1 and height - 1.
TEST (Resources, TheBackgroundIsOpaque)
{
    const auto background = loadEmbeddedImage (BinaryData::_Q735_background_png, BinaryData::_Q735_background_pngSize);
    ASSERT_EQ (background.getBounds(), juce::Rectangle<int> (480, 1378));

    const int corners[][2] = { { 0, 0 }, { 479, 0 }, { 240, 689 }, { 0, 1377 }, { 479, 1377 } };

    for (const auto& p : corners)
        EXPECT_EQ (background.getPixelAt (p[0], p[1]).getAlpha(), 255) << p[0] << ", " << p[1];
}

// Frame height is height / frames, rounded down. 12 rows into 4 gives 3-row frames; 10 into 3
// gives 3-row frames with row 9 dropped; 7 into 1 gives the whole strip. Each frame's top-left and
// bottom-right pixels must show band i's colour, which proves the frames come top to bottom.
TEST (Filmstrip, CutsFramesTopFirstSharingThePixels)
{
    struct Case { int width, height, frames, frameHeight; };

    for (auto c : { Case { 3, 12, 4, 3 }, Case { 5, 10, 3, 3 }, Case { 2, 7, 1, 7 } })
    {
        SCOPED_TRACE (juce::String (c.height) + " rows into " + juce::String (c.frames));
        auto strip = bandedStrip (c.width, c.height, c.frames);
        const auto frames = cutFilmstrip (strip, c.frames);
        ASSERT_EQ (frames.size(), c.frames);

        for (int i = 0; i < c.frames; ++i)
        {
            EXPECT_EQ (frames[i].getBounds(), juce::Rectangle<int> (c.width, c.frameHeight));
            EXPECT_EQ (frames[i].getPixelAt (0, 0), bandColour (i)) << "frame " << i;
            EXPECT_EQ (frames[i].getPixelAt (c.width - 1, c.frameHeight - 1), bandColour (i)) << "frame " << i;
        }

        // the frames are views of the strip, not copies
        strip.setPixelAt (1, c.frameHeight * (c.frames - 1), juce::Colours::white);
        EXPECT_EQ (frames[c.frames - 1].getPixelAt (1, 0), juce::Colours::white);
    }
}

// A null image cut into 5 still gives 5 frames. Each is invalid and 0 by 0, and drawing them onto
// the cleared canvas must leave it untouched. Asking for zero frames gives an empty array.
TEST (Filmstrip, EmptyStripGivesEmptyFramesThatDrawNothing)
{
    const auto frames = cutFilmstrip ({}, 5);
    ASSERT_EQ (frames.size(), 5);

    juce::Image canvas (juce::Image::ARGB, 8, 8, true);
    juce::Graphics g (canvas);

    for (const auto& frame : frames)
    {
        EXPECT_FALSE (frame.isValid());
        EXPECT_EQ (frame.getWidth(), 0);
        EXPECT_EQ (frame.getHeight(), 0);
        g.drawImage (frame, juce::Rectangle<float> (8.0f, 8.0f), juce::RectanglePlacement::stretchToFit);
    }

    // juce::Colour() is transparent black, the value every pixel of the cleared canvas starts
    // with.
    EXPECT_EQ (canvas.getPixelAt (4, 4), juce::Colour());
    EXPECT_TRUE (cutFilmstrip (bandedStrip (2, 4, 2), 0).isEmpty());
}

// juce::Image equality compares the shared pixel data, not the pixels' contents. So two loads of
// the same bytes compare equal only if the second came from the cache. Undecodable bytes, and a
// null pointer with size 0, give an invalid image.
TEST (Filmstrip, TheCacheHandsOutTheSameImageAgain)
{
    const auto first = loadEmbeddedImage (BinaryData::KNB_HB_freq_png, BinaryData::KNB_HB_freq_pngSize);
    const auto second = loadEmbeddedImage (BinaryData::KNB_HB_freq_png, BinaryData::KNB_HB_freq_pngSize);
    ASSERT_TRUE (first.isValid());
    EXPECT_TRUE (first == second) << "decoded twice";

    const char garbage[] = "not an image";
    EXPECT_FALSE (loadEmbeddedImage (garbage, (int) sizeof (garbage)).isValid());
    EXPECT_FALSE (loadEmbeddedImage (nullptr, 0).isValid());
}

// Each font must begin with the TrueType version tag 0x00010000, load from memory as a typeface
// named Lato something, and lay out a 24-pixel line whose outline is over 100 wide and 10 tall.
// That shows the glyphs have real outlines.
TEST (Resources, TheFontsLoadAsTypefaces)
{
    struct Case { const char* data; int size; const char* style; };

    for (auto c : { Case { BinaryData::Lato_Medium_ttf, BinaryData::Lato_Medium_ttfSize, "Medium" },
                    Case { BinaryData::Lato_Regular_ttf, BinaryData::Lato_Regular_ttfSize, "Regular" },
                    Case { BinaryData::Lato_SemiboldItalic_ttf, BinaryData::Lato_SemiboldItalic_ttfSize, "Semibold Italic" } })
    {
        SCOPED_TRACE (c.style);
        ASSERT_GT (c.size, 4);
        EXPECT_EQ (bigEndian32 (reinterpret_cast<const uint8_t*> (c.data)), 0x00010000u) << "not TrueType";

        const auto typeface = juce::Typeface::createSystemTypefaceFor (c.data, (size_t) c.size);
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (typeface->getName().startsWith ("Lato")) << typeface->getName();

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (juce::Font (typeface).withHeight (24.0f), "Q735 Velmora -12.3", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        EXPECT_GT (outline.getBounds().getWidth(), 100.0f);
        EXPECT_GT (outline.getBounds().getHeight(), 10.0f);
    }
}

// Not a check of its own: writes contact sheets of the strips, decoded and cut as
// the looks do, into <build>/contact-sheets, to be looked at.
TEST (Resources, WritesContactSheets)
{
    // The folder lives under the build directory. createDirectory also reports success when the
    // folder already exists, so repeated runs pass.
    const auto folder = juce::File (VELMORA_BINARY_DIR).getChildFile ("contact-sheets");
    ASSERT_TRUE (folder.createDirectory());

    // The first pass chooses the frames for each strip and sizes the sheet. The second pass draws
    // the frames on a dark background with 8-pixel gaps, and the sheet is then written out as a
    // PNG.
    const auto writeSheet = [&] (const juce::String& name, const std::vector<ManifestEntry>& entries, float scale)
    {
        // one row per strip: frames 0, a quarter, half, three quarters and the last
        std::vector<std::vector<juce::Image>> rows;
        int width = 0, height = 8;

        for (const auto& e : entries)
        {
            const auto bytes = embedded (e.file);
            const auto frames = cutFilmstrip (loadEmbeddedImage (bytes.data, bytes.size), e.frames);
            std::vector<juce::Image> row;
            // The set removes repeated indices and keeps them in order. For example, 1 frame gives
            // {0}; 4 frames give {0, 1, 2, 3}; 100 frames give {0, 25, 50, 75, 99}.
            std::set<int> picks { 0, e.frames / 4, e.frames / 2, (3 * e.frames) / 4, e.frames - 1 };

            for (auto i : picks)
                row.push_back (frames[i]);

            // Each frame takes its scaled width plus an 8-pixel gap after an 8-pixel left margin.
            // For example, five 64-wide frames at scale 1 give 8 + 5 × 72 = 368.
            width = juce::jmax (width, 8 + (int) row.size() * ((int) (e.width * scale) + 8));
            // The height starts at 8 for the top margin. Each row then adds the scaled height of a
            // cut frame, height / frames, plus an 8-pixel gap.
            height += (int) ((float) (e.height / e.frames) * scale) + 8;
            rows.push_back (row);
        }

        juce::Image sheet (juce::Image::ARGB, width, height, true);
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (0xff24262a));
        int y = 8;

        for (const auto& row : rows)
        {
            int x = 8, rowHeight = 0;

            for (const auto& frame : row)
            {
                // The drawing pass truncates sizes the same way the sizing pass did, so the rows
                // fit the sheet that pass allocated.
                const auto area = juce::Rectangle<float> ((float) x, (float) y, frame.getWidth() * scale, frame.getHeight() * scale);
                g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit);
                x += (int) area.getWidth() + 8;
                rowHeight = juce::jmax (rowHeight, (int) area.getHeight());
            }

            y += rowHeight + 8;
        }

        const auto file = folder.getChildFile (name);
        // The old sheet is deleted first because a FileOutputStream on an existing file writes
        // from its end rather than replacing it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // These ASSERTs return only from the lambda, so one failed sheet does not stop the others.
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    };

    // Images are grouped by prefix: KNB_ files are knobs and SL_ files are arcs. Other multi-frame
    // images are buttons, drawn at double scale. Single-frame images without either prefix go on
    // no sheet.
    std::vector<ManifestEntry> knobs, arcs, buttons;

    for (const auto& e : readManifest())
    {
        if (e.file.startsWith ("KNB_"))
            knobs.push_back (e);
        else if (e.file.startsWith ("SL_"))
            arcs.push_back (e);
        else if (e.frames > 1)
            buttons.push_back (e);
    }

    writeSheet ("knobs.png", knobs, 1.0f);
    writeSheet ("arcs.png", arcs, 1.0f);
    writeSheet ("buttons.png", buttons, 2.0f);

    // The background is written whole, with no cutting.
    const auto background = loadEmbeddedImage (BinaryData::_Q735_background_png, BinaryData::_Q735_background_pngSize);
    const auto file = folder.getChildFile ("background.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (background, out));
}
