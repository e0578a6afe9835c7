#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/x_desktop.hpp"

namespace peakwell::testing {

// One element of the program's accessibility tree, as read from the bus.
struct AccessibleNode {
    std::vector<int> path;  // child indexes from the application down
    std::string role;       // AT-SPI's role name: "push button", "label", ...
    std::string name;
    std::string description;
    std::set<std::string> states;         // "showing", "focused", "checked", ...
    std::vector<std::string> labelledBy;  // the names of the labels that label it
    std::optional<XDesktop::Geometry> rect;
    std::optional<double> value;

    bool has(const std::string& state) const { return states.count(state) > 0; }
    // What a screen reader says for it: its labels' names, its name, role,
    // description, and the states a listener hears ("checked", "selected", ...).
    std::string spoken() const;
};

// The program's tree as a screen reader finds it, read with the reader
// script through python3-pyatspi.
class AccessibleTree {
public:
    // Reads the tree once; nothing when the program is not on the bus (yet).
    static std::optional<AccessibleTree> read(const std::vector<std::string>& busEnvironment);
    // Reads until `done` holds for the tree, up to `timeout`; the last tree read.
    static AccessibleTree readUntil(const std::vector<std::string>& busEnvironment,
                                    const std::function<bool(const AccessibleTree&)>& done,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(15));

    const std::vector<AccessibleNode>& nodes() const { return nodes_; }
    // The shown elements (state "showing") that `keep` takes, in tree order.
    std::vector<AccessibleNode> shown(const std::function<bool(const AccessibleNode&)>& keep) const;
    std::optional<AccessibleNode> shownNamed(const std::string& name, const std::string& role = {}) const;
    // The element with the keyboard focus.
    std::optional<AccessibleNode> focused() const;
    // The descendants of `node`, in tree order.
    std::vector<AccessibleNode> below(const AccessibleNode& node) const;

private:
    std::vector<AccessibleNode> nodes_;
};

// The reader script in the source tree.
std::string accessibilityReader();

}  // namespace peakwell::testing
