#pragma once
// The content builder's vector-art importer: an SVG document of the content
// folder becomes the stored data of a vector asset (a script object of
// class VectorGraphics.SVGAsset) and of the mesh its "sharedMesh" names.
#include <string>

class ManagedBehaviour;

// Converts the document with the asset's own import options and fills the
// asset's mesh, collider outlines, gradients and shader names. False with
// the reason (any error the conversion logs fails it: the build stops and
// writes nothing).
bool ImportVectorArt(const std::string& documentBytes, ManagedBehaviour& asset, std::string& error);
// Destroys the textures every import shares (made by the first import and
// kept for the next ones, across builds): once at the end of the session.
void ReleaseVectorArtTextures();
