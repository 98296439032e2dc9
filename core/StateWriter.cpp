#include "StateWriter.h"
#include "Constants.h"
#include "PresetFiles.h"
#include "XmlCharacters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace StateWriter
{
    namespace
    {
        juce::MemoryBlock written (const juce::XmlElement& root)
        {
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (root, blob);
            return blob;
        }

        // Whether the blob reads back as the very tree, through the reader
        // that restores states and reads preset files.
        bool readsBackAs (const juce::MemoryBlock& blob, const juce::XmlElement& root)
        {
            const auto read = PresetFiles::parseBinaryXml (blob.getData(), (int) blob.getSize());
            return read != nullptr && read->isEquivalentTo (&root, false);
        }

        // Gives each value U+FFFD for what XML does not allow; tells whether any changed.
        bool replaceDisallowedCharacters (juce::XmlElement& element)
        {
            bool changed = false;

            for (int i = 0; i < element.getNumAttributes(); ++i)
            {
                if (const auto& value = element.getAttributeValue (i); ! XmlCharacters::holdsOnlyAllowed (value))
                {
                    element.setAttribute (element.getAttributeName (i), XmlCharacters::withAllowedCharacters (value));
                    changed = true;
                }
            }

            for (auto* child : element.getChildIterator())
                changed = replaceDisallowedCharacters (*child) || changed;

            return changed;
        }

        // The identifiers that our entries carry: the host parameters' and the settings keys.
        const std::vector<const juce::String*>& storedIdentifiers()
        {
            static const auto ids = []
            {
                std::vector<const juce::String*> all (hostParameterIds.begin(), hostParameterIds.end());
                all.insert (all.end(), numericSettingKeys.begin(), numericSettingKeys.end());
                all.insert (all.end(), textSettingKeys.begin(), textSettingKeys.end());
                return all;
            }();

            return ids;
        }

        // What the readers of ours take from a child of the root.
        enum class Taken
        {
            nothing,
            itsType,         // only that it is there, as an entry of its type
            itsIdentifier,   // its first attribute
            itsValues        // its first two attributes, its "id" and its "value"
        };

        // What our readers take from each of the children, for each stored
        // identifier and each of the two entry types, by the rule each reader
        // finds entries by (tags match in any case throughout):
        //   - restoring a state: the framework binds a host parameter to the
        //     last child of any type whose id is exactly the parameter's; the
        //     settings are read from the first entry of their type whose id
        //     names them in any case, once a child of exactly that type
        //     exists; the preset name from the first settings entry whose id
        //     is exactly its key, once any settings entry exists;
        //   - the "Default" preset's readers and the shared settings: the
        //     first entry of the type whose first attribute is exactly the
        //     identifier (its second attribute is the value), and the shared
        //     settings copy that entry into a state, which then reads its id
        //     and value;
        //   - the upkeep of the preset files: entries as the settings are
        //     read, whether a file holds an entry of the type, and whether
        //     any child's first attribute is exactly the identifier.
        std::vector<Taken> takenByOurReaders (const std::vector<std::unique_ptr<juce::XmlElement>>& children)
        {
            const auto& ids = storedIdentifiers();
            std::map<juce::String, size_t> exact, anyCase;

            for (size_t i = 0; i < ids.size(); ++i)
            {
                exact.emplace (*ids[i], i);
                anyCase.emplace (ids[i]->toLowerCase(), i);
            }

            constexpr size_t none = SIZE_MAX;
            const juce::String* const types[] = { &paramTag, &extraTag };

            struct Found
            {
                size_t bound = none, withFirstAttribute = none;
                size_t named[2] = { none, none }, presetEntry[2] = { none, none };
            };

            std::vector<Found> found (ids.size());
            size_t ofType[2] = { none, none }, ofExactType[2] = { none, none }, presetName = none;

            const auto takeFirst = [] (size_t& slot, size_t i) { if (slot == none) slot = i; };

            for (size_t i = 0; i < children.size(); ++i)
            {
                const auto& child = *children[i];
                const auto& id = child.getStringAttribute ("id");
                const auto first = child.getNumAttributes() > 0 ? child.getAttributeValue (0) : juce::String();

                if (const auto p = exact.find (id); p != exact.end() && p->second < hostParameterIds.size())
                    found[p->second].bound = i;

                if (const auto p = exact.find (first); p != exact.end())
                    takeFirst (found[p->second].withFirstAttribute, i);

                for (size_t t = 0; t < 2; ++t)
                {
                    if (! child.getTagName().equalsIgnoreCase (*types[t]))
                        continue;

                    takeFirst (ofType[t], i);

                    if (child.getTagName() == *types[t])
                        takeFirst (ofExactType[t], i);

                    if (const auto p = anyCase.find (id.toLowerCase()); p != anyCase.end())
                        takeFirst (found[p->second].named[t], i);

                    if (const auto p = exact.find (first); p != exact.end())
                        takeFirst (found[p->second].presetEntry[t], i);

                    if (types[t] == &extraTag && id == presetNameKey)
                        takeFirst (presetName, i);
                }
            }

            std::vector<Taken> taken (children.size(), Taken::nothing);

            const auto mark = [&taken] (size_t i, Taken what)
            {
                if (i != none)
                    taken[i] = juce::jmax (taken[i], what);
            };

            for (const auto& f : found)
            {
                for (const auto i : { f.bound, f.named[0], f.named[1], f.presetEntry[0], f.presetEntry[1] })
                    mark (i, Taken::itsValues);

                mark (f.withFirstAttribute, Taken::itsIdentifier);
            }

            for (const auto i : { ofType[0], ofType[1], ofExactType[0], ofExactType[1] })
                mark (i, Taken::itsType);

            mark (presetName, Taken::itsValues);
            return taken;
        }

        // What our readers take from a child: its tag and the attributes they
        // read, in their order, and nothing else.
        std::unique_ptr<juce::XmlElement> readPartOf (const juce::XmlElement& child, Taken taken)
        {
            auto part = std::make_unique<juce::XmlElement> (child.getTagName());

            for (int i = 0; i < child.getNumAttributes(); ++i)
            {
                const auto& name = child.getAttributeName (i);

                if ((taken == Taken::itsIdentifier && i == 0)
                     || (taken == Taken::itsValues && (i < 2 || name == "id" || name == "value")))
                    part->setAttribute (name, child.getAttributeValue (i));
            }

            return part;
        }

        // A state being reduced: the root, bare of attributes, and its
        // children, each either whole or, where our readers take something
        // from it, as much of it as they take.
        class Reduction
        {
        public:
            explicit Reduction (juce::XmlElement& tree) : root (tree)
            {
                root.removeAllAttributes();

                // Each child is taken out from the front, which takes no search.
                while (auto* child = root.getFirstChildElement())
                {
                    root.removeChildElement (child, false);
                    children.emplace_back (child);
                }

                const auto taken = takenByOurReaders (children);
                readParts.resize (children.size());

                for (size_t i = 0; i < children.size(); ++i)
                    if (taken[i] != Taken::nothing)
                        readParts[i] = { readPartOf (*children[i], taken[i]), readPartOf (*children[i], taken[i]) };
            }

            juce::MemoryBlock blob()
            {
                // A part whose names the reader refuses cannot be written in
                // any form that is read: it goes as a whole.
                if (! readPartsReadBackWithValuesOf (0))
                    for (size_t i = 0; i < readParts.size(); ++i)
                        if (readParts[i].written != nullptr && ! readsBack ({ readParts[i].written.get() }))
                            readParts[i] = {};

                // Values are shortened only should the read parts not fit as
                // they are: the longest of them, to the longest length that does.
                int longest = 0;

                for (const auto& part : readParts)
                    if (part.whole != nullptr)
                        for (int a = 0; a < part.whole->getNumAttributes(); ++a)
                            longest = juce::jmax (longest, part.whole->getAttributeValue (a).length());

                if (! readPartsReadBackWithValuesOf (longest))
                {
                    int fits = 0, tooLong = longest;

                    while (tooLong - fits > 1)
                    {
                        const auto middle = fits + (tooLong - fits) / 2;
                        (readPartsReadBackWithValuesOf (middle) ? fits : tooLong) = middle;
                    }

                    readPartsReadBackWithValuesOf (fits);
                }

                // The most children that stay whole, from the first on, while
                // the text still reads back: found by doubling the count, then
                // halving the gap, so that a child far too large costs only
                // as many writings as it takes to find it.
                auto best = lastWritten;
                size_t fits = 0, tooMany = children.size() + 1;

                for (size_t step = 1; fits + step < tooMany; step *= 2)
                {
                    if (! readsBack (piecesWith (fits + step)))
                    {
                        tooMany = fits + step;
                        break;
                    }

                    fits += step;
                    best = lastWritten;
                }

                while (tooMany - fits > 1)
                {
                    const auto middle = fits + (tooMany - fits) / 2;

                    if (readsBack (piecesWith (middle)))
                    {
                        fits = middle;
                        best = lastWritten;
                    }
                    else
                    {
                        tooMany = middle;
                    }
                }

                return best;
            }

        private:
            // What our readers take from a child: as it was, and as it is written.
            struct ReadPart
            {
                std::unique_ptr<juce::XmlElement> whole, written;
            };

            juce::XmlElement& root;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
            std::vector<ReadPart> readParts;   // by child; none where our readers take nothing
            juce::MemoryBlock lastWritten;

            // Cuts each value of the read parts to at most `length`
            // characters, and tells whether they alone read back.
            bool readPartsReadBackWithValuesOf (int length)
            {
                for (auto& part : readParts)
                    if (part.whole != nullptr)
                        for (int a = 0; a < part.whole->getNumAttributes(); ++a)
                            part.written->setAttribute (part.whole->getAttributeName (a),
                                                        part.whole->getAttributeValue (a).substring (0, length));

                return readsBack (piecesWith (0));
            }

            // The first `count` children whole, then the read parts of the others, in order.
            std::vector<juce::XmlElement*> piecesWith (size_t count) const
            {
                std::vector<juce::XmlElement*> pieces;
                pieces.reserve (children.size());

                for (size_t i = 0; i < children.size(); ++i)
                    if (auto* piece = i < count ? children[i].get() : readParts[i].written.get())
                        pieces.push_back (piece);

                return pieces;
            }

            // Writes the root holding the pieces, in their order, and tells
            // whether that reads back as the same tree.
            bool readsBack (const std::vector<juce::XmlElement*>& pieces)
            {
                for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
                    root.prependChildElement (*piece);

                lastWritten = written (root);
                const auto same = readsBackAs (lastWritten, root);

                for (auto* piece : pieces)
                    root.removeChildElement (piece, false);

                return same;
            }
        };
    }

    juce::MemoryBlock blobOf (const juce::XmlElement& root)
    {
        auto blob = written (root);

        if (readsBackAs (blob, root))
            return blob;

        juce::XmlElement tree (root);

        if (replaceDisallowedCharacters (tree))
        {
            blob = written (tree);

            if (readsBackAs (blob, tree))
                return blob;
        }

        return Reduction (tree).blob();
    }
}
