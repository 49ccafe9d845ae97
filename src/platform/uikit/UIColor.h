// A colour as the platform's colour class models it: a value in one of three colour models.
//
// - rgb: red, green, blue and alpha components;
// - grey: a white level and alpha (the standard black, greys, white and clear are grey colours);
// - pattern: a colour that paints a named image (its components cannot be read).
// Components are kept exactly as given, never clamped: a component above 1 stays above 1.
// Two colours are equal when their models and components are equal, so opaque white in the grey
// model differs from opaque white in the rgb model, as on the platform.
// Not modelled: colour spaces beyond these three, drawing, dynamic (light/dark) colours.
// Thread contract: a plain value; any thread.
#pragma once

#include <string>

namespace platform {

class UIColor final {
 public:
  enum class Model { rgb, grey, pattern };

  // Opaque black in the grey model (what a default-constructed colour slot holds).
  UIColor() = default;

  static UIColor colorWithRed(double red, double green, double blue, double alpha);
  static UIColor colorWithWhite(double white, double alpha);
  // Hue, saturation and brightness in 0…1, converted to the rgb model.
  static UIColor colorWithHue(double hue, double saturation, double brightness, double alpha);
  // A colour that paints the named bundle image.
  static UIColor colorWithPatternImage(std::string imageName);

  // The platform's standard colours.
  static UIColor blackColor();      // grey 0
  static UIColor darkGrayColor();   // grey 1/3
  static UIColor lightGrayColor();  // grey 2/3
  static UIColor whiteColor();      // grey 1
  static UIColor grayColor();       // grey 0.5
  static UIColor redColor();        // rgb 1 0 0
  static UIColor greenColor();      // rgb 0 1 0
  static UIColor blueColor();       // rgb 0 0 1
  static UIColor cyanColor();       // rgb 0 1 1
  static UIColor yellowColor();     // rgb 1 1 0
  static UIColor magentaColor();    // rgb 1 0 1
  static UIColor orangeColor();     // rgb 1 0.5 0
  static UIColor purpleColor();     // rgb 0.5 0 0.5
  static UIColor brownColor();      // rgb 0.6 0.4 0.2
  static UIColor clearColor();      // grey 0, alpha 0

  Model model() const { return model_; }
  // The rgb components; for a grey colour each of red, green and blue is the white level.
  // False (and nothing written) for a pattern colour. Null pointers are skipped.
  bool getRed(double* red, double* green, double* blue, double* alpha) const;
  // The white level and alpha of a grey colour; false for the other models.
  bool getWhite(double* white, double* alpha) const;
  // Hue, saturation, brightness (the largest of red, green, blue) and alpha of an rgb or grey
  // colour; false for a pattern colour.
  bool getHue(double* hue, double* saturation, double* brightness, double* alpha) const;
  // The same colour with another alpha (a pattern colour is returned unchanged).
  UIColor colorWithAlphaComponent(double alpha) const;
  // REQUIRES: model() == Model::pattern.
  const std::string& patternImageName() const { return patternImage_; }

  // Short form for tests: "rgb(r g b a)", "grey(w a)" or "pattern(name)", numbers in %g form.
  std::string toString() const;

  bool operator==(const UIColor&) const = default;

 private:
  Model model_ = Model::grey;
  double c0_ = 0;  // red, or white level
  double c1_ = 0;  // green
  double c2_ = 0;  // blue
  double alpha_ = 1;
  std::string patternImage_;
};

}  // namespace platform
