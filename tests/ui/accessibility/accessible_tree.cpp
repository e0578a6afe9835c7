/*
 * Runs the reader script, turns each JSON line it prints into a node, and answers queries over the
 * resulting flat list. Parent and child are not linked by pointers: the index paths alone carry
 * the hierarchy. Queries return copies, which stay valid after the tree is gone but do not follow
 * later changes in the program.
 */
#include "accessible_tree.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/command_output.hpp"
#include "support/build_folders.hpp"

namespace peakwell::testing {

std::string accessibilityReader() { return sourceFolder() + "/tests/ui/accessibility/read_accessibility.py"; }

// Labels come first and states last: label "Device", no name and role "combo box" give "Device,
// (no name), combo box", then ", dimmed" if the "enabled" state is absent.
std::string AccessibleNode::spoken() const {
    std::string text;
    for (const auto& label : labelledBy) text += label + ", ";
    text += name.empty() ? "(no name)" : name;
    text += ", " + role;
    if (!description.empty()) text += ", " + description;
    for (const char* state : {"checked", "selected", "focused"}) {
        if (has(state)) text += std::string(", ") + state;
    }
    if (!has("enabled")) text += ", dimmed";
    return text;
}

std::optional<AccessibleTree> AccessibleTree::read(const std::vector<std::string>& busEnvironment) {
    const CommandOutput output = runCommand("/usr/bin/python3", {accessibilityReader(), "tree"},
                                            ChildProcess::Options{.environment = busEnvironment, .discardErrors = true},
                                            std::chrono::seconds(30));
    if (!output.succeeded()) return std::nullopt;
    AccessibleTree tree;
    for (const auto& line : output.lines) {
        const auto json = nlohmann::json::parse(line, nullptr, false);
        // One malformed line rejects the whole read, since a tree with a gap would look like a
        // program lacking that element.
        if (json.is_discarded() || !json.is_object()) return std::nullopt;
        AccessibleNode node;
        // The fallbacks cover absent keys only; a key holding the wrong type makes value() throw.
        node.path = json.value("path", std::vector<int>{});
        node.role = json.value("role", "");
        node.name = json.value("name", "");
        node.description = json.value("description", "");
        for (const auto& state : json.value("states", std::vector<std::string>{})) node.states.insert(state);
        node.labelledBy = json.value("labelledBy", std::vector<std::string>{});
        if (json.contains("rect")) {
            const auto rect = json["rect"].get<std::vector<int>>();
            if (rect.size() == 4) node.rect = XDesktop::Geometry{rect[0], rect[1], rect[2], rect[3]};
        }
        if (json.contains("value") && json["value"].is_number()) node.value = json["value"].get<double>();
        tree.nodes_.push_back(std::move(node));
    }
    return tree;
}

// The returned tree need not satisfy `done`: after a timeout it is the last one read, or an empty
// one if no read succeeded. Callers must check it themselves.
AccessibleTree AccessibleTree::readUntil(const std::vector<std::string>& busEnvironment,
                                         const std::function<bool(const AccessibleTree&)>& done,
                                         std::chrono::milliseconds timeout) {
    AccessibleTree last;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (auto tree = read(busEnvironment)) {
            last = std::move(*tree);
            if (done(last)) return last;
        }
        // Checked after the read, so even a zero timeout reads once. A read under way is not cut
        // short, and the call can outlast `timeout` by that read's own limit.
        if (std::chrono::steady_clock::now() >= deadline) return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

std::vector<AccessibleNode> AccessibleTree::shown(const std::function<bool(const AccessibleNode&)>& keep) const {
    std::vector<AccessibleNode> found;
    for (const auto& node : nodes_) {
        if (node.has("showing") && keep(node)) found.push_back(node);
    }
    return found;
}

// An empty role matches every role; among several matches the first in tree order wins.
std::optional<AccessibleNode> AccessibleTree::shownNamed(const std::string& name, const std::string& role) const {
    const auto found =
        shown([&](const AccessibleNode& node) { return node.name == name && (role.empty() || node.role == role); });
    if (found.empty()) return std::nullopt;
    return found.front();
}

// Unlike the shown queries, this does not require the "showing" state.
std::optional<AccessibleNode> AccessibleTree::focused() const {
    for (const auto& node : nodes_) {
        if (node.has("focused")) return node;
    }
    return std::nullopt;
}

std::vector<AccessibleNode> AccessibleTree::below(const AccessibleNode& node) const {
    std::vector<AccessibleNode> found;
    for (const auto& candidate : nodes_) {
        // A descendant's path is longer and begins with the node's own: below {0, 2}, {0, 2, 1} is
        // kept, while {0, 2} itself and {0, 3, 1} are not. The length test must come first, as
        // std::equal would otherwise run past the end of a shorter candidate path.
        if (candidate.path.size() > node.path.size() &&
            std::equal(node.path.begin(), node.path.end(), candidate.path.begin())) {
            found.push_back(candidate);
        }
    }
    return found;
}

}  // namespace peakwell::testing
