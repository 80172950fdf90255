// A form described as data: its objects, their places and their properties, events named by handler.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Controls.h"

// One object of a form. The first object of a description is the form itself;
// its bounds are those of the whole window, frame and caption included. Every
// other object lies in its parent's client area.
struct TObjectDescription {
    std::string name;
    std::string className;  // TGroupBox, TLabel, TEdit, TButton or TMemo; the form's own class first
    std::string parent;     // empty for the form
    int left = 0, top = 0, width = 0, height = 0;
    // Caption, Text, TabOrder, Lines ('\n' between lines), ScrollBars, Font.Name,
    // Font.Height, and events (OnClick, OnResize) naming a handler.
    std::vector<std::pair<std::string, std::string>> properties;
};

using TFormDescription = std::vector<TObjectDescription>;

// The handlers a form class publishes, by name.
using THandlerTable = std::map<std::string, TNotifyEvent>;
