-- The auxiliary database of the jobs that keep their prepared pictures on the server: the image
-- sizes of each job and the pictures, keyed by the main database's ids so that REPLACE INTO
-- replaces. Every statement may run again.

CREATE TABLE IF NOT EXISTS ImageSizes (
    JobID INT NOT NULL,
    Type SMALLINT NOT NULL,
    Size INT UNSIGNED NOT NULL,
    Quality INT UNSIGNED NOT NULL,
    PRIMARY KEY (JobID, Type, Size)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Images (
    ImageID INT NOT NULL,
    Filename VARCHAR(255) NOT NULL,
    Size INT UNSIGNED NOT NULL,
    Quality INT UNSIGNED NOT NULL,
    Image LONGBLOB NOT NULL,
    PRIMARY KEY (ImageID, Size),
    KEY Images_Size (Size)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Backgrounds (
    BackgroundID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Image LONGBLOB NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Masks (
    MaskID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Image LONGBLOB NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Graphics (
    GraphicID INT NOT NULL PRIMARY KEY,
    Filename VARCHAR(255) NOT NULL,
    Bitmap LONGBLOB NULL,
    Vector LONGBLOB NULL,
    Mask LONGBLOB NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
