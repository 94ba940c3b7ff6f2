#include "chronology/tree_ids.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace arbolab {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "letters digits letters[punct]": the id without its trailing letters; empty otherwise.
std::string lettersDigitsLetters(const std::string& id) {
    std::size_t end = id.size();
    while (end > 0 && std::ispunct(static_cast<unsigned char>(id[end - 1]))) --end;
    std::size_t core = end;
    while (core > 0 && isLetter(id[core - 1])) --core;
    if (core == end || core == 0 || !isDigit(id[core - 1])) return {};
    std::size_t digits = core;
    while (digits > 0 && isDigit(id[digits - 1])) --digits;
    if (digits == 0 || !isLetter(id[digits - 1])) return {};
    return id.substr(0, core);
}

}  // namespace

std::vector<int> treesOfIds(const std::vector<std::string>& ids) {
    std::vector<std::string> tree(ids.size());
    std::vector<std::size_t> numeric;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::string& id = ids[i];
        if (!id.empty() && std::all_of(id.begin(), id.end(), isDigit)) {
            numeric.push_back(i);
            continue;
        }
        // Blanks inside an id ("ARP 02B") do not part site from tree.
        std::string packed;
        for (char c : id)
            if (c != ' ') packed += c;
        const std::string t = lettersDigitsLetters(packed);
        tree[i] = t.empty() ? "\x01" + id : t;
    }
    if (!numeric.empty()) {
        // The site: the prefix every numeric id shares, leaving at least one character.
        std::size_t shortest = ids[numeric.front()].size();
        for (std::size_t i : numeric) shortest = std::min(shortest, ids[i].size());
        std::size_t site = 0;
        while (site + 1 < shortest &&
               std::all_of(numeric.begin(), numeric.end(), [&](std::size_t i) { return ids[i][site] == ids[numeric.front()][site]; }))
            ++site;
        for (std::size_t i : numeric) {
            const std::string rest = ids[i].substr(site);
            const std::size_t treeLength = rest.size() <= 1 ? rest.size() : rest.size() <= 3 ? rest.size() - 1 : 2;
            tree[i] = "\x02" + ids[i].substr(0, site + treeLength);
        }
    }
    std::map<std::string, int> number;
    std::vector<int> out;
    for (const std::string& t : tree) out.push_back(number.emplace(t, static_cast<int>(number.size())).first->second);
    return out;
}

std::vector<int> treesOfIdsByMask(const std::vector<std::string>& ids, int site, int tree) {
    std::map<std::string, int> number;
    std::vector<int> out;
    const std::size_t length = static_cast<std::size_t>(site + tree);
    for (const std::string& id : ids) {
        const std::string key = id.substr(0, std::min(id.size(), length));
        out.push_back(number.emplace(key, static_cast<int>(number.size())).first->second);
    }
    return out;
}

}  // namespace arbolab
