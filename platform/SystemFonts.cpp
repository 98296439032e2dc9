/*
 * On Linux and BSD, answers two questions about showing a text: whether a font held in memory has
 * a glyph for each visible character (GlyphCoverage, through FreeType), and which sans-serif
 * families the system's font configuration would pick for it (through fontconfig, loaded at run
 * time). Both skip white space and control characters through needsGlyph. When FreeType cannot
 * read the font, covers answers true; when fontconfig cannot be used, the family list is empty; on
 * other systems both answers are these defaults.
 */
#include "SystemFonts.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

#include <type_traits>

namespace Platform
{
   #if JUCE_LINUX || JUCE_BSD
    namespace
    {
        // White space and control characters need no glyph.
        bool needsGlyph (juce::juce_wchar c)
        {
            // Tab (0x09) is white space and 0x85 lies in the C1 range 0x7f–0x9f, so both give
            // false; 'A' (0x41) gives true.
            return ! juce::CharacterFunctions::isWhitespace (c) && c >= 0x20 && ! (c >= 0x7f && c < 0xa0);
        }
    }

    //==============================================================================
    struct GlyphCoverage::Face
    {
        FT_Library library = nullptr;
        FT_Face face = nullptr;
    };

    // FreeType reads a memory face in place without copying it, so fontData must stay valid while
    // this object lives.
    GlyphCoverage::GlyphCoverage (const void* fontData, size_t numBytes)
        : face (std::make_unique<Face>())
    {
        // A pointer left null on failure tells the destructor and covers that there is nothing to
        // free or ask.
        if (FT_Init_FreeType (&face->library) != 0)
        {
            face->library = nullptr;
            return;
        }

        // Face index 0: the first face when the data holds a collection.
        if (FT_New_Memory_Face (face->library, static_cast<const FT_Byte*> (fontData), (FT_Long) numBytes, 0, &face->face) != 0)
            face->face = nullptr;
    }

    GlyphCoverage::~GlyphCoverage()
    {
        // The face is freed before the library that made it.
        if (face->face != nullptr)
            FT_Done_Face (face->face);

        if (face->library != nullptr)
            FT_Done_FreeType (face->library);
    }

    bool GlyphCoverage::covers (const juce::String& text) const
    {
        // No readable face: nothing can be refused, so every text counts as covered.
        if (face->face == nullptr)
            return true;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            // Glyph index 0 is FreeType's missing glyph. For "a b" only 'a' and 'b' are looked up;
            // the space is skipped.
            if (needsGlyph (c) && FT_Get_Char_Index (face->face, (FT_ULong) c) == 0)
                return false;
        }

        return true;
    }

    //==============================================================================
    namespace
    {
        // The system's font configuration library, loaded at run time as the
        // framework loads its system libraries: the module does not link it.
        // The configuration is a private one, so that the one that the rest of
        // the process may share is never touched; the library stays loaded,
        // since others in the process may use it too.
        class FontConfiguration
        {
        public:
            FontConfiguration()
            {
                // The handle is never closed, and RTLD_NODELETE keeps the library mapped for the
                // rest of the process in any case.
                void* library = dlopen ("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);

                if (library == nullptr)
                    return;

                const auto find = [library] (auto& function, const char* name)
                {
                    function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name));
                    return function != nullptr;
                };

                // The && chain stops at the first name not found, leaving available false and the
                // rest of the pointers null.
                available = find (patternCreate, "FcPatternCreate")
                         && find (patternDestroy, "FcPatternDestroy")
                         && find (patternAddString, "FcPatternAddString")
                         && find (patternAddCharSet, "FcPatternAddCharSet")
                         && find (patternGetString, "FcPatternGetString")
                         && find (charSetCreate, "FcCharSetCreate")
                         && find (charSetDestroy, "FcCharSetDestroy")
                         && find (charSetAddChar, "FcCharSetAddChar")
                         && find (configSubstitute, "FcConfigSubstitute")
                         && find (defaultSubstitute, "FcDefaultSubstitute")
                         && find (fontMatch, "FcFontMatch")
                         && find (loadConfiguration, "FcInitLoadConfigAndFonts")
                         && find (destroyConfiguration, "FcConfigDestroy");

                if (available)
                    configuration = loadConfiguration();

                // Also false when the private configuration could not be loaded, so no later call
                // reaches a null pointer.
                available = configuration != nullptr;
            }

            ~FontConfiguration()
            {
                if (configuration != nullptr)
                    destroyConfiguration (configuration);
            }

            juce::StringArray sansSerifFamiliesFor (const juce::String& text)
            {
                juce::StringArray families;

                if (! available)
                    return families;

                // The pattern asks for the family "sans-serif" with a character set of the text's
                // visible characters; the configuration's substitutions run before the defaults,
                // and only then is it matched.
                auto* pattern = patternCreate();
                auto* characters = charSetCreate();

                for (auto p = text.getCharPointer(); ! p.isEmpty();)
                {
                    const auto c = p.getAndAdvance();

                    if (needsGlyph (c))
                        charSetAddChar (characters, (unsigned int) c);
                }

                patternAddString (pattern, "family", reinterpret_cast<const unsigned char*> ("sans-serif"));
                patternAddCharSet (pattern, "charset", characters);
                // matchPattern is FcMatchPattern, the substitutions meant for a query pattern.
                configSubstitute (configuration, pattern, matchPattern);
                defaultSubstitute (pattern);

                int result = 0;

                if (auto* match = fontMatch (configuration, pattern, &result))
                {
                    unsigned char* family = nullptr;

                    // Reads the matched font's family names by index until fontconfig reports no
                    // further value.
                    for (int i = 0; patternGetString (match, "family", i, &family) == resultMatch && family != nullptr; ++i)
                        families.add (juce::String::fromUTF8 (reinterpret_cast<const char*> (family)));

                    patternDestroy (match);
                }

                // The character set was added to the pattern, which keeps its own reference, so
                // both are released here.
                charSetDestroy (characters);
                patternDestroy (pattern);
                return families;
            }

        private:
            // Named for fontconfig's FcMatchPattern and FcResultMatch, both of which are zero.
            static constexpr int matchPattern = 0, resultMatch = 0;

            bool available = false;
            void* configuration = nullptr;

            void* (*patternCreate)() = nullptr;
            void (*patternDestroy) (void*) = nullptr;
            int (*patternAddString) (void*, const char*, const unsigned char*) = nullptr;
            int (*patternAddCharSet) (void*, const char*, const void*) = nullptr;
            int (*patternGetString) (const void*, const char*, int, unsigned char**) = nullptr;
            void* (*charSetCreate)() = nullptr;
            void (*charSetDestroy) (void*) = nullptr;
            int (*charSetAddChar) (void*, unsigned int) = nullptr;
            int (*configSubstitute) (void*, void*, int) = nullptr;
            void (*defaultSubstitute) (void*) = nullptr;
            void* (*fontMatch) (void*, void*, int*) = nullptr;
            void* (*loadConfiguration)() = nullptr;
            void (*destroyConfiguration) (void*) = nullptr;
        };
    }

    juce::StringArray sansSerifFamiliesFor (const juce::String& text)
    {
        // Built on the first call and kept for the life of the process; the language makes that
        // first construction happen once, even when threads race to it.
        static FontConfiguration fontConfiguration;
        return fontConfiguration.sansSerifFamiliesFor (text);
    }
   #else
    // Without FreeType and fontconfig, every text counts as covered and no families are suggested.
    struct GlyphCoverage::Face {};

    GlyphCoverage::GlyphCoverage (const void*, size_t) {}
    GlyphCoverage::~GlyphCoverage() = default;

    bool GlyphCoverage::covers (const juce::String&) const           { return true; }
    juce::StringArray sansSerifFamiliesFor (const juce::String&)      { return {}; }
   #endif
}
