// Made by ads/resources/make-intrinsic-images.py; do not edit by hand.
#include "ads/AKIntrinsicImages.h"

namespace zd {

const char* const AKIntrinsicImages::closeButtonBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAADIAAAAyCAYAAAAeP4ixAAACHklEQVR42u2aS27CMBCGOUKWHCFLlhwjK9ZsuEdugDhBOAFcAIkj"
    "sGTJrmqlqpFo1UqVqtS/lETBnbEnxqHtiJFmQ2zHn+fl2IxGd1EqVVUlRjOjS6N7o6fqp5zqZ8u6bfKXAOZGt1W4oO/8N1c/N1pW"
    "8aSsx0xuBZExbtPK8Xj83O12H6vV6rWr+A3PPEAYOxvaCgX15vP5/LXZbN4Xi8XLeDx+kCjaog/6MkBFdOvUEAcKACudpumjFMBW"
    "9MUYDNAhGowZaELFwnq9frsGgALCmEzsTGJYorStMJvNnmMB2IqxCeuUwZah3AmBOp1On4aCaBTvIJJCmJvZgY2BY7qSxNUImCIk"
    "xV640y0sQVmGcLOsj0td1IkhY0ISM0SdSSQguZ2duJfgGVYM6mp3bX8im+USkLLrUlxcUKkSBU4KgbZUSufixXKxUrIBbAWFipsI"
    "V5ElMBREs3BcH8zFaj53gWwl1nCB+GA4CB8IYZWtK8jFK8tUYWd/F4QvHpn+iTflSjaAvol1Yfq0dW00vam4/mpr5ZqgtScYA6JR"
    "q+uSAtl3q3ifNOqbaCwIqFXt9xRIWwTxAdS3JoTA9IWAYm7d4kiBiNJuLJgQCCoNDwIihQmFuIP8V9dSE+xq0q+agqhmi6Jj06hm"
    "G6/qw0rNp662wwcdx0FqDuhUHZmqOsRWc62g6qJH1dWbqstQVdfT6v4woOovHCr/VHOXyPINzR/G7cMEweAAAAAASUVORK5CYII=";

const char* const AKIntrinsicImages::browserBackButtonBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAADYAAAA2CAYAAACMRWrdAAAAqklEQVR42u2ZSw2AMBAFKwEJSEAKUnCCFKQgAQlIWPbIgT+XvpeZ"
    "ZAVM0gztUgoAAAAAgAgR0eZMblJDzpoTLkJdzhw71IWanDEOUJbqc5Y4QTYOcYNsHCzEjuIgLXYVB1mxuzjIiT2Ng5TYmzhIiH2J"
    "Q9Vif+JQrdjfOCDGUSQe5N7/A219pbK/BFs/W+wfmvarAetljv36zXphehWX4oblTwkAAAAAqIoNB9j0UnupHCgAAAAASUVORK5C"
    "YII=";

const char* const AKIntrinsicImages::browserForwardButtonBase64 =
    "iVBORw0KGgoAAAANSUhEUgAAADYAAAA2CAYAAACMRWrdAAAArElEQVR42u3ZURHCMBRE0UpAAhIqBSk4QQpSKgEJSFjSj/yX0kyT"
    "yz0zT8DOZLbJ6zRJkiRJjSR5lrkSg63eZe7EYNVSZiYGqx5lLsRgq1eZGzFYNWa5ZJvxyiXfGadcsk//5ZL9+i6X/K7Pcskx+iuX"
    "HKufckkb55dL2jm3XAz250cRVx7Iusd9oJFXKtwlGPdsQT40casB5DIHt37DLUyRK27mTwlJkiRhfQBwbvRStCWv8gAAAABJRU5E"
    "rkJggg==";

} // namespace zd
