#pragma once
// The content builder's controller authoring: a controller described by its
// parameters, layers, states (a clip or a 1D blend tree each, with speed,
// cycle offset, write-defaults and behaviours) and transitions gets what the
// player only reads: the controller constant, the table of names behind its
// hashes, its clip list and the behaviour ranges of its states.
#include <functional>
#include <string>

#include <rapidjson/document.h>

class AnimatorController;
class Object;

// findObject answers the object a description names in the same file, or null.
// False with the failing field's path (below "controller") and the reason.
bool AuthorAnimatorController(AnimatorController& controller, const rapidjson::Value& description,
                              const std::function<Object*(const std::string&)>& findObject, std::string& field, std::string& error);
