(function () {
'use strict';
})();
