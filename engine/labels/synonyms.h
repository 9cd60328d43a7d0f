#pragma once
// The synonym library: which labels on a drawing name which field.
// A built-in library covers the usual Chinese and English labels of the six
// standard fields and the common extra title-block labels; the user's library
// (a "synonym" template, standard name -> list of other names) is merged over it.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/records.h"

namespace kovela::labels {

class SynonymLibrary {
public:
    // The built-in library only.
    SynonymLibrary();
    // The built-in library with `user` merged over it. Non-object input and
    // entries of the wrong type are ignored (a bad template must not stop a parse).
    explicit SynonymLibrary(const ojson& user);

    // The field a label names, or nothing. Accepts any spelling that
    // normalizeLabel folds together ("图 号：", "DWG.NO", "Part_Name").
    std::optional<std::string> fieldOf(const std::string& label) const;
    bool isLabel(const std::string& label) const { return fieldOf(label).has_value(); }

    // True when label is a name of that field (the field's own name included).
    bool names(const std::string& label, const std::string& field) const;

    // Every label of every field, as given.
    std::vector<std::string> allLabels() const;

private:
    void add(const std::string& field, const std::string& label);

    std::unordered_map<std::string, std::string> m_fieldByLabel;  // normalised label -> field
    std::unordered_map<std::string, std::vector<std::string>> m_labelsByField;
};

// The built-in library, built once for the process: for callers that have no
// task's synonyms at hand.
const SynonymLibrary& builtInSynonyms();

// The library of a parse with the user's synonyms `user` merged over the
// built-in ones. Building one folds some hundred labels, more work than
// reading a small drawing, so it is built once per thread for the same
// synonyms (and never without any).
std::shared_ptr<const SynonymLibrary> synonymsWith(const ojson& user);

// True for a label that is also an ordinary word ("PART", "INDEX"): it
// announces a value after a colon, never one after a blank.
bool needsColon(const std::string& label);

}  // namespace kovela::labels
