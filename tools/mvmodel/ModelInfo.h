// What the engine's loader made of a model: the frame tree, the meshes with
// their vertex, face and bone counts and vertex formats, their materials
// with texture names, and the animation sets with their lengths.
#pragma once

#include <string>

class CModel;

namespace mvmodel {

std::string DescribeModel(CModel& model);

}  // namespace mvmodel
