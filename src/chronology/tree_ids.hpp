#pragma once
// Which tree each series (core) of a ring-width file comes from, by its id.
#include <string>
#include <vector>

namespace arbolab {

// The tree of each id, numbered from 0 in order of first appearance. Ids
// of the common form site-letters, tree digits, core letters ("1RD11A",
// "CAM011b", "ARP 02B") share a tree by all but their last letters. Ids of digits
// alone ("712011", "641114") lose the prefix all such ids share (the
// site); what remains is tree and core, the core its last character where
// 3 or fewer remain, its last two where more do (dplR's read.ids with a
// tree part of 2). Any other id is a tree of its own. A plain rule where
// dplR's autoread.ids also weighs the series' correlations: the two differ
// on ids that follow none of these forms.
std::vector<int> treesOfIds(const std::vector<std::string>& ids);

// The trees by a site-tree-core mask, as dplR's read.ids(stc = c(S, T, C)):
// the id's first `site` characters name the site, the next `tree` the tree
// within it, the rest the core.
std::vector<int> treesOfIdsByMask(const std::vector<std::string>& ids, int site, int tree);

}  // namespace arbolab
